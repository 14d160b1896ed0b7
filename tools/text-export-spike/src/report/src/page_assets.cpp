/*
 * Holds the page's policy, style sheet and script as constant strings to be written inline. The
 * three lean on each other: the policy lets inline style and script run, the script sets the
 * hidden and aria-sort attributes, and the style sheet turns those into missing rows and sort
 * arrows. Style and script also rely on the ids, classes and data attributes of the page's markup,
 * such as rows-body, td.source, data-rank and the template inside a .slot, so a name changed in
 * one place has to change in the others.
 */
#include "page_assets.hpp"

namespace text_export_report {

// The adjacent literals join into one string, so the "; " at the end of each piece is what
// separates the directives. default-src 'none' covers the kinds of fetch that are not named, while
// base-uri and form-action do not fall back to it and have to be listed. The style permission also
// covers style attributes, which the ink strips use, and img-src data: lets their PNGs show.
// Adding a nonce or hash to style-src or script-src would make browsers ignore 'unsafe-inline' in
// that directive.
const std::string_view CONTENT_SECURITY_POLICY =
    "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
    "img-src data:; base-uri 'none'; form-action 'none'";

// Each row of #row-table is a grid of its own, so columns line up between rows only because all
// rows share one track list; the page must define --reader-columns or that list is invalid. The
// tr[hidden] rule is needed because display: grid would otherwise override the browser's hiding of
// filtered rows. content-visibility lets the browser skip rows outside the window, with 9em
// standing in for a height not yet known. Below 1100px the content cell moves to a line of its
// own. The raw string passes escapes such as \25BC to the browser unchanged.
const std::string_view STYLE = R"css(
body { font: 14px/1.4 system-ui, sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.5em; }
code, .text, .source, th.reader, .apart, #summary td:not(.num) { overflow-wrap: anywhere; }
dl.facts { display: grid; grid-template-columns: max-content minmax(0, 1fr); gap: 0.2em 1em; }
dl.facts dt { font-weight: 600; } dl.facts dd { margin: 0; min-width: 0; }
table { border-collapse: collapse; } th, td { padding: 0.25em 0.6em; vertical-align: top; }
th { text-align: left; background: #f0f0f0; } td.num, th.num { text-align: right; }
section > table:not(#row-table) { display: block; max-width: 100%; overflow-x: auto; }
#summary td:not(.num) { min-width: 12em; }
#row-table, #row-table thead, #row-table tbody { display: block; }
#row-table tr { display: grid; grid-template-columns: 3em 9.5em 4.5em minmax(8em, 15em)
  var(--reader-columns) minmax(0, 1fr); }
#row-table tr[hidden] { display: none; }
#row-table th, #row-table td { display: block; min-width: 0; }
#row-table td.num { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
#row-table td.dev .where { white-space: normal; }
#row-table .content { grid-column: -2 / -1; }
#rows-body tr { border-top: 1px solid #ddd; content-visibility: auto;
  contain-intrinsic-size: auto 9em; }
@media (max-width: 1100px) {
  #row-table tr { grid-template-columns: 3em 9.5em 4.5em minmax(0, 1fr) var(--reader-columns); }
  #row-table .content { grid-column: 1 / -1; padding-left: 3.6em; }
  #row-table th.content { display: none; }
}
#rows-body tr.fail td.dev { color: #b2182b; font-weight: 600; }
td.dev .where { font-size: 0.8em; font-weight: normal; color: #555; }
td.reader.worst { background: #fde0dd; font-weight: 600; }
.text { font-weight: 600; white-space: pre-wrap; } .problem { color: #b2182b; }
.apart { color: #555; font-size: 0.9em; }
.detail { display: flex; gap: 1em; align-items: flex-start; flex-wrap: wrap; margin-top: 0.3em; }
.slot { max-width: 100%; flex: 0 1 auto; }
.slot > svg.picture { display: block; width: 100%; height: auto; }
svg.picture { background: #fff; border: 1px solid #ddd; font-family: system-ui, sans-serif;
  max-width: 100%; box-sizing: border-box; }
pre.element { white-space: pre-wrap; word-break: break-all; flex: 1 1 24em; min-width: 0;
  max-width: 48em; font-size: 12px; background: #f7f7f7; padding: 0.4em; margin: 0; }
#histogram { max-width: 100%; height: auto; }
ul.legend { list-style: none; display: flex; flex-wrap: wrap; gap: 0.4em 1.2em; padding: 0; margin: 0.3em 0; }
ul.legend span { display: inline-block; width: 0.9em; height: 0.9em; margin-right: 0.3em; vertical-align: -0.1em; }
#missing .glyph { font-weight: 600; display: inline-block; min-width: 1.5em; text-align: center; }
.controls { display: flex; gap: 1em; align-items: center; margin: 0.5em 0; flex-wrap: wrap; }
button.sort[aria-sort="descending"]::after { content: " \25BC"; }
button.sort[aria-sort="ascending"]::after { content: " \25B2"; }
.note { color: #555; }
)css";

// Rows are indexed once. Padding digits takes a second pass, since the longest run is known only
// after the first: with a longest run of 5, "1002" becomes "01002" and sorts before "10000". The
// filter searches hay, built before padding, so it matches the source as shown. compare negates
// before falling back to rank, so ties keep rank order in both directions. readFragment resets the
// view before reading, and must run before the first ten visible rows are drawn, as it decides
// which they are. draw does nothing once the template is gone, so a slot may be drawn twice.
const std::string_view SCRIPT = R"js(
(function () {
  'use strict';
  var body = document.getElementById('rows-body');
  var failing = document.getElementById('failing-only');
  var filter = document.getElementById('filter');
  var shown = document.getElementById('shown');
  var buttons = Array.prototype.slice.call(document.querySelectorAll('button.sort'));
  var firstOrder = { deviation: 'desc', size: 'desc', source: 'asc' };
  var state = { key: 'deviation', order: 'desc' };

  // Numbers in a source compare as numbers ("operation 1002" before "operation 10000"): each
  // run of digits is padded to the longest run of any source.
  var digits = /\d+/g;
  var longest = 1;
  var entries = Array.prototype.map.call(body.rows, function (row) {
    var source = row.querySelector('td.source').textContent;
    (source.match(digits) || []).forEach(function (run) { longest = Math.max(longest, run.length); });
    return {
      row: row,
      rank: Number(row.dataset.rank),
      deviation: Number(row.dataset.dev),
      size: Number(row.dataset.size),
      source: source,
      hay: (source + '\n' + row.querySelector('.text').textContent).toLowerCase(),
      failing: row.dataset.fail === '1'
    };
  });
  var padding = new Array(longest + 1).join('0');
  entries.forEach(function (entry) {
    entry.source = entry.source.replace(digits, function (run) {
      return padding.slice(run.length) + run;
    });
  });

  function compare(a, b) {
    var x = a[state.key], y = b[state.key];
    var c = x < y ? -1 : (x > y ? 1 : 0);
    if (state.order === 'desc') { c = -c; }
    return c || a.rank - b.rank;
  }
  function sort() {
    entries.sort(compare);
    var fragment = document.createDocumentFragment();
    entries.forEach(function (entry) { fragment.appendChild(entry.row); });
    body.appendChild(fragment);
    buttons.forEach(function (button) {
      var on = button.dataset.key === state.key;
      button.setAttribute('aria-sort', on ? (state.order === 'asc' ? 'ascending' : 'descending') : 'none');
    });
  }
  function apply() {
    var needle = filter.value.toLowerCase();
    var count = 0;
    entries.forEach(function (entry) {
      var hide = (failing.checked && !entry.failing) || (needle !== '' && entry.hay.indexOf(needle) < 0);
      if (entry.row.hidden !== hide) { entry.row.hidden = hide; }
      if (!hide) { count += 1; }
    });
    shown.textContent = String(count);
  }

  // The view in the address's fragment, so that it can be linked to; the default view has none.
  function writeFragment() {
    var parts = [];
    if (state.key !== 'deviation' || state.order !== firstOrder.deviation) {
      parts.push('sort=' + state.key, 'order=' + state.order);
    }
    if (failing.checked) { parts.push('failing=1'); }
    if (filter.value !== '') { parts.push('filter=' + encodeURIComponent(filter.value)); }
    var address = location.href.split('#')[0] + (parts.length ? '#' + parts.join('&') : '');
    try { history.replaceState(null, '', address); } catch (e) { location.replace(address); }
  }
  function readFragment() {
    var key = 'deviation';
    var order = null;
    failing.checked = false;
    filter.value = '';
    location.hash.replace(/^#/, '').split('&').forEach(function (part) {
      var at = part.indexOf('=');
      var name = at < 0 ? part : part.slice(0, at);
      var value = '';
      try { value = at < 0 ? '' : decodeURIComponent(part.slice(at + 1)); } catch (e) { return; }
      if (name === 'sort' && Object.prototype.hasOwnProperty.call(firstOrder, value)) {
        key = value;
      } else if (name === 'order' && (value === 'asc' || value === 'desc')) {
        order = value;
      } else if (name === 'failing' && !failing.disabled) {
        failing.checked = value !== '0';
      } else if (name === 'filter') {
        filter.value = value;
      }
    });
    state.key = key;
    state.order = order || firstOrder[key];
    sort();
    apply();
  }

  buttons.forEach(function (button) {
    button.addEventListener('click', function () {
      var key = button.dataset.key;
      if (key === state.key) {
        state.order = state.order === 'asc' ? 'desc' : 'asc';
      } else {
        state.key = key;
        state.order = firstOrder[key];
      }
      sort();
      writeFragment();
    });
  });
  failing.addEventListener('change', function () { apply(); writeFragment(); });
  filter.addEventListener('input', function () { apply(); writeFragment(); });
  window.addEventListener('hashchange', readFragment);

  // Pictures are drawn as their rows come near the window; the first rows at once.
  function draw(slot) {
    var template = slot.querySelector('template');
    if (template) { slot.replaceChild(template.content, template); }
  }
  var slots = Array.prototype.slice.call(body.querySelectorAll('.slot'));
  readFragment();
  var first = 0;
  entries.some(function (entry) {
    if (entry.row.hidden) { return false; }
    var slot = entry.row.querySelector('.slot');
    if (slot) { draw(slot); }
    first += 1;
    return first >= 10;
  });
  if ('IntersectionObserver' in window) {
    var observer = new IntersectionObserver(function (seen) {
      seen.forEach(function (item) {
        if (item.isIntersecting) { draw(item.target); observer.unobserve(item.target); }
      });
    }, { rootMargin: '800px 0px' });
    slots.forEach(function (slot) { if (slot.querySelector('template')) { observer.observe(slot); } });
  } else {
    slots.forEach(draw);
  }
})();
)js";

}  // namespace text_export_report
