/*
 * Holds the JavaScript that runs in the pages: one script installs a style, and two measure text,
 * either for many documents in one page or for the document that is the page. Both measuring
 * scripts paste `MEASURE` into their own body, so its helpers and its cache of probe widths last
 * for one call. The font check compares the probe's width with the expected advance: for a probe
 * of 15 characters the tolerance is 15/64 + 0.01, about 0.244 px at scale 1 and half that at scale
 * 2. Positions are asked for by UTF-16 unit but reported by scalar.
 */
#include "page_script.hpp"

namespace text_export_spike::browser {
namespace {

// Shared by both ways of reading. A reading is {refused} when the browser would not take the
// document, else {nodes: [[[charIndex, x, text], ...], ...], fontUsed, problems}. Indices count
// Unicode scalar values, as the rest of the tool does, while the DOM counts UTF-16 code units.
constexpr std::string_view MEASURE = R"JS(
const SVG = 'http://www.w3.org/2000/svg';
const refusal = (root) => {
  const error = root.ownerDocument.getElementsByTagNameNS('*', 'parsererror')[0];
  if (error) return 'the browser refused the document: ' + error.textContent.trim();
  if (root.namespaceURI !== SVG || root.localName !== 'svg')
    return 'the browser refused the document: its root is not an SVG svg element';
  return null;
};
// The characters that getNumberOfChars counts: all of them under xml:space="preserve", else
// what is left after white space collapses.
const laidOutText = (text, count) => {
  const content = text.textContent;
  if (content.length === count) return content;
  const collapsed = content.replace(/[\n\r\t]/g, ' ').replace(/ +/g, ' ');
  for (const candidate of [collapsed, collapsed.trimStart(), collapsed.trim()])
    if (candidate.length === count) return candidate;
  return null;
};
const probeWidths = new Map();
const probeWidth = (root, style, probe) => {
  const key = [style.fontFamily, style.fontSize, style.fontWeight, style.fontStyle,
               style.fontStretch].join('|');
  if (probeWidths.has(key)) return probeWidths.get(key);
  const element = document.createElementNS(SVG, 'text');
  element.setAttribute('xml:space', 'preserve');
  for (const property of ['fontFamily', 'fontSize', 'fontWeight', 'fontStyle', 'fontStretch'])
    element.style[property] = style[property];
  element.style.letterSpacing = '0';
  element.style.wordSpacing = '0';
  element.textContent = probe;
  root.appendChild(element);
  const width = element.getComputedTextLength();
  element.remove();
  probeWidths.set(key, width);
  return width;
};
const measure = (root, probe, advancePerEm) => {
  const refused = refusal(root);
  if (refused) return {refused};
  const reading = {nodes: [], fontUsed: true, problems: []};
  for (const text of root.getElementsByTagNameNS(SVG, 'text')) {
    const row = [];
    reading.nodes.push(row);
    const count = text.getNumberOfChars();
    if (count === 0) continue;
    const style = getComputedStyle(text);
    const size = parseFloat(style.fontSize);
    const width = probeWidth(root, style, probe);
    const expected = advancePerEm * size;
    // Each advance is rounded to 1/64 of a device pixel; a fallback face is off by far more.
    const matrix = text.getScreenCTM();
    const scale = matrix ? Math.hypot(matrix.a, matrix.b) || 1 : 1;
    const tolerance = ([...probe].length / 64 + 0.01) / scale;
    if (reading.fontUsed && !(Math.abs(width - expected) <= tolerance)) {
      reading.fontUsed = false;
      reading.problems.push('font not used: "' + probe + '" at ' + size + ' px is ' + width +
                            ' wide in the browser and ' + expected + ' in the embedded font');
    }
    const characters = laidOutText(text, count);
    if (characters === null) {
      reading.problems.push('the browser laid out ' + count + ' characters of a text of ' +
                            text.textContent.length + '; they cannot be matched');
      continue;
    }
    let scalar = 0;
    for (let unit = 0; unit < characters.length; ++scalar) {
      const code = characters.codePointAt(unit);
      const isLone = code >= 0xd800 && code <= 0xdfff;
      const character = isLone ? '\ufffd' : String.fromCodePoint(code);
      try {
        row.push([scalar, text.getStartPositionOfChar(unit).x, character]);
      } catch (error) {
        reading.problems.push('character ' + scalar + ' has no position: ' + error.message);
      }
      unit += code > 0xffff ? 2 : 1;
    }
  }
  return reading;
};
)JS";

}  // namespace

// Run once when a page is opened for a style; a second run would append the style again. Browsers
// load a declared font only when something uses it, so each face is loaded explicitly here, before
// any text is measured. A face that fails to load does not fail the script: its error is
// swallowed, and the probe in `measure` later shows that the font was not used. The returned
// statuses are informative; the caller looks only at whether the call itself failed.
const std::string_view INSTALL_STYLE_SCRIPT = R"JS(async (styleText) => {
  const style = document.createElement('style');
  style.textContent = styleText;
  document.head.appendChild(style);
  await Promise.all([...document.fonts].map((face) => face.load().catch(() => null)));
  await document.fonts.ready;
  return [...document.fonts].map((face) => face.family + ': ' + face.status);
})JS";

// Parsing with DOMParser keeps the XML rules of a standalone document and runs none of its
// scripts; importing the root keeps every element and attribute as written.
std::string read_documents_script() {
  // The host element is emptied first, so documents of the previous chunk do not pile up in the
  // page. Every root is attached before anything is measured, since text has a layout only inside
  // the page, and the wait for fonts covers loads that the new text sets off. A refused document
  // stays in the list as its message, which keeps answers and documents in step: if the second of
  // three is malformed, the result is a reading, a refusal and a reading.
  return std::string("async (documents, probe, advancePerEm) => {") + std::string(MEASURE) +
         R"JS(
  let host = document.getElementById('documents');
  if (!host) {
    host = document.createElement('div');
    host.id = 'documents';
    document.body.appendChild(host);
  }
  host.replaceChildren();
  const parser = new DOMParser();
  const roots = documents.map((source) => {
    const parsed = parser.parseFromString(source, 'image/svg+xml');
    const refused = refusal(parsed.documentElement);
    if (refused) return refused;
    return host.appendChild(document.importNode(parsed.documentElement, true));
  });
  await document.fonts.ready;
  return roots.map((root) => typeof root === 'string' ? {refused: root}
                                                      : measure(root, probe, advancePerEm));
})JS";
}

// Takes no documents, because the page has already been navigated to the one to measure. The state
// is checked before waiting: once the page is complete its load event has passed, and a listener
// added then would wait until the deadline. The document still carries its own style here, so its
// fonts are loaded in this script and not by the one that installs a style.
std::string read_page_script() {
  return std::string("async (probe, advancePerEm) => {") + std::string(MEASURE) + R"JS(
  if (document.readyState !== 'complete')
    await new Promise((resolve) => addEventListener('load', resolve, {once: true}));
  await Promise.all([...document.fonts].map((face) => face.load().catch(() => null)));
  await document.fonts.ready;
  return measure(document.documentElement, probe, advancePerEm);
})JS";
}

}  // namespace text_export_spike::browser
