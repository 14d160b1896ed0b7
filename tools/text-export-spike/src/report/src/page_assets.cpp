/*
 * Holds the fixed text of the report page: its policy, its style sheet and its script. The style
 * sheet and the script are tied to the same table markup through ids, classes and data attributes,
 * such as `rows-body`, `button.sort` and `data-dev`. A change to those names or to the column
 * order has to be made here and in the code that writes the table.
 */
#include "page_assets.hpp"

namespace text_export_report {

// The adjacent literals join into one string, so each piece but the last ends in a space.
// `base-uri` and `form-action` are listed separately because `default-src` does not cover them.
const std::string_view CONTENT_SECURITY_POLICY =
    "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
    "img-src data:; base-uri 'none'; form-action 'none'";

// The raw literal leaves backslashes alone, so `\25BC` and `\25B2` reach the browser as CSS
// escapes for the down and up triangles. These arrows follow the `aria-sort` attribute, which the
// script sets on the sort buttons. `pre-wrap` keeps runs of spaces in the shown text visible.
const std::string_view STYLE = R"css(
body { font: 14px/1.4 system-ui, sans-serif; margin: 1.5em; color: #222; }
h1 { font-size: 1.4em; } h2 { font-size: 1.15em; margin-top: 1.5em; }
dl.facts { display: grid; grid-template-columns: max-content auto; gap: 0.2em 1em; }
dl.facts dt { font-weight: 600; } dl.facts dd { margin: 0; }
table { border-collapse: collapse; } th, td { padding: 0.25em 0.6em; vertical-align: top; }
th { text-align: left; background: #f0f0f0; } td.num, th.num { text-align: right; }
#rows-body tr { border-top: 1px solid #ddd; } #rows-body tr.fail td.dev { color: #b2182b; font-weight: 600; }
.text { font-weight: 600; white-space: pre-wrap; } .problem { color: #b2182b; }
.detail { display: flex; gap: 1em; align-items: flex-start; flex-wrap: wrap; margin-top: 0.3em; }
pre.element { white-space: pre-wrap; word-break: break-all; max-width: 40em; font-size: 12px;
  background: #f7f7f7; padding: 0.4em; margin: 0; }
svg.picture { background: #fff; border: 1px solid #ddd; font-family: system-ui, sans-serif; }
.controls { display: flex; gap: 1em; align-items: center; margin: 0.5em 0; flex-wrap: wrap; }
button.sort[aria-sort="descending"]::after { content: " \25BC"; }
button.sort[aria-sort="ascending"]::after { content: " \25B2"; }
.note { color: #555; }
)css";

// The rows are collected once; `sort` reorders that array and moves the rows in the table, while
// `apply` only hides or shows them, so neither undoes the other. Ties fall back to ascending
// `data-rank` in both directions, because the sign is flipped before the tie-break. Fragment parts
// take effect from left to right, and `sort` resets the order: `sort=size&order=asc` ends
// ascending, `order=asc&sort=size` descending. A part with a malformed percent escape is skipped.
// `source` compares the text of the fourth cell, which the filter also searches.
const std::string_view SCRIPT = R"js(
(function () {
  'use strict';
  var body = document.getElementById('rows-body');
  var rows = Array.prototype.slice.call(body.rows);
  var failing = document.getElementById('failing-only');
  var filter = document.getElementById('filter');
  var shown = document.getElementById('shown');
  var buttons = Array.prototype.slice.call(document.querySelectorAll('button.sort'));
  var firstOrder = { deviation: 'desc', size: 'desc', source: 'asc' };
  var keys = {
    deviation: function (row) { return Number(row.dataset.dev); },
    size: function (row) { return Number(row.dataset.size); },
    source: function (row) { return row.cells[3].textContent; }
  };
  var state = { key: 'deviation', order: 'desc' };

  function compare(a, b) {
    var x = keys[state.key](a), y = keys[state.key](b);
    var c = x < y ? -1 : (x > y ? 1 : 0);
    if (state.order === 'desc') { c = -c; }
    return c || Number(a.dataset.rank) - Number(b.dataset.rank);
  }
  function sort() {
    rows.sort(compare);
    var fragment = document.createDocumentFragment();
    rows.forEach(function (row) { fragment.appendChild(row); });
    body.appendChild(fragment);
    buttons.forEach(function (button) {
      var on = button.dataset.key === state.key;
      button.setAttribute('aria-sort', on ? (state.order === 'asc' ? 'ascending' : 'descending') : 'none');
    });
  }
  function apply() {
    var needle = filter.value.toLowerCase();
    var count = 0;
    rows.forEach(function (row) {
      var hay = (row.cells[3].textContent + '\n' + row.querySelector('.text').textContent).toLowerCase();
      var hide = (failing.checked && row.dataset.fail !== '1') || (needle !== '' && hay.indexOf(needle) < 0);
      row.hidden = hide;
      if (!hide) { count += 1; }
    });
    shown.textContent = String(count);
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
    });
  });
  failing.addEventListener('change', apply);
  filter.addEventListener('input', apply);

  location.hash.replace(/^#/, '').split('&').forEach(function (part) {
    var at = part.indexOf('=');
    var name = at < 0 ? part : part.slice(0, at);
    var value = '';
    try { value = at < 0 ? '' : decodeURIComponent(part.slice(at + 1)); } catch (e) { return; }
    if (name === 'sort' && Object.prototype.hasOwnProperty.call(keys, value)) {
      state.key = value;
      state.order = firstOrder[value];
    } else if (name === 'order' && (value === 'asc' || value === 'desc')) {
      state.order = value;
    } else if (name === 'failing' && !failing.disabled) {
      failing.checked = value !== '0';
    } else if (name === 'filter') {
      filter.value = value;
    }
  });
  sort();
  apply();
})();
)js";

}  // namespace text_export_report
