/*
 * Builds the JavaScript that a page runs to report where the browser laid out the characters of an
 * SVG document's text elements. The two reading scripts splice in the same MEASURE helpers and
 * differ in where the root comes from: many sources parsed and imported into one page, or the
 * page's own root. For each text element, measure compares a probe string's width with the
 * expected advance, maps the browser's characters to scalar indices and asks for each start
 * position. Widths and positions reflect the layout at that moment, so the scripts wait for the
 * fonts before they call measure.
 */
#include "page_script.hpp"

namespace text_export_spike::browser {
namespace {

// Shared by both ways of reading. A reading is {refused} when the browser would not take the
// document, else {nodes: [[[charIndex, x, text], ...], ...], fontUsed, problems, unmatched}.
// Indices count Unicode scalar values, as the rest of the tool does, while the DOM counts UTF-16
// code units.
constexpr std::string_view MEASURE = R"JS(
const SVG = 'http://www.w3.org/2000/svg';
const refusal = (root) => {
  const error = root.ownerDocument.getElementsByTagNameNS('*', 'parsererror')[0];
  if (error) return 'the browser refused the document: ' + error.textContent.trim();
  if (root.namespaceURI !== SVG || root.localName !== 'svg')
    return 'the browser refused the document: its root is not an SVG svg element';
  return null;
};
// Firefox gives the soft hyphen and the bidirectional controls no character position, so that
// it counts fewer characters than the text holds; the others it addresses each.
const UNADDRESSED = /[\u00AD\u061C\u200E\u200F\u202A-\u202E\u2066-\u2069]/;
// The characters of `candidate` that the browser addresses, as [scalar index in the candidate,
// character, UTF-16 index among the addressed ones], leaving UNADDRESSED ones out when `skip`.
const addressedIn = (candidate, skip) => {
  const characters = [];
  let address = 0;
  let scalar = 0;
  for (let unit = 0; unit < candidate.length; ++scalar) {
    const code = candidate.codePointAt(unit);
    const width = code > 0xffff ? 2 : 1;
    const isLone = code >= 0xd800 && code <= 0xdfff;
    const character = isLone ? '\ufffd' : String.fromCodePoint(code);
    if (!skip || !UNADDRESSED.test(character)) {
      characters.push([scalar, character, address]);
      address += width;
    }
    unit += width;
  }
  return {characters, count: address};
};
// The characters that getNumberOfChars counts: all of them under xml:space="preserve", else
// what is left after white space collapses; in either, without those a browser does not
// address when it counts fewer. Null when no reading of the text gives `count`.
const laidOutCharacters = (text, count) => {
  const content = text.textContent;
  const collapsed = content.replace(/[\n\r\t]/g, ' ').replace(/ +/g, ' ');
  for (const skip of [false, true]) {
    for (const candidate of [content, collapsed, collapsed.trimStart(), collapsed.trim()]) {
      const addressed = addressedIn(candidate, skip);
      if (addressed.count === count) return addressed.characters;
    }
  }
  return null;
};
// Why the browser's characters cannot be mapped onto the text's: the format, control and
// separator characters the text holds, which are the ones browsers treat apart.
const unmatched = (text, count) => {
  const content = text.textContent;
  const suspects = [...new Set([...content].filter((c) => /[\p{Cf}\p{Cc}\p{Zl}\p{Zp}]/u.test(c)))]
      .map((c) => 'U+' + c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0'));
  return 'the browser laid out ' + count + ' characters of a text of ' + content.length +
         ' and they cannot be mapped onto its characters; ' +
         (suspects.length ? 'the format and control characters that did not map: ' +
                            suspects.join(', ')
                          : 'it holds no format or control character that would explain it');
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
  const reading = {nodes: [], fontUsed: true, problems: [], unmatched: []};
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
    const characters = laidOutCharacters(text, count);
    if (characters === null) {
      reading.unmatched.push(unmatched(text, count));
      continue;
    }
    for (const [scalar, character, address] of characters) {
      try {
        row.push([scalar, text.getStartPositionOfChar(address).x, character]);
      } catch (error) {
        reading.problems.push('character ' + scalar + ' has no position: ' + error.message);
      }
    }
  }
  return reading;
};
)JS";

}  // namespace

// The style element has to be in the document before document.fonts is read, because its faces
// join that set only then. Loading each face explicitly matters because a browser otherwise
// fetches a face only when some text uses it. A failed load is turned into null so that one bad
// face does not reject the whole Promise.all; it shows up in the returned list of "family: status"
// strings instead, as a status of "error".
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
  // MEASURE goes inside the function body, so its constants are local to a call: a second call in
  // the same page redeclares nothing, and probeWidths starts empty. The host element is reused but
  // emptied, so documents of an earlier call are gone before new ones are laid out. A refused
  // document leaves its message as a string in roots, which keeps answers in the order of the
  // sources: a good and a broken document give a reading, then {refused}. All roots are in the
  // page before the wait for fonts, and measuring comes last.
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

// Takes no sources and resolves to a single reading rather than an array, so its answer is not
// interchangeable with that of read_documents_script. The root goes to measure unchecked, because
// measure calls refusal itself and returns {refused} for a parsererror element or a root that is
// not an SVG svg.
std::string read_page_script() {
  // The readyState test comes first because a load event that has already fired does not come
  // again, and waiting for it would never end. Face failures are swallowed here too; they surface
  // through the probe width instead. For example, a 10-character probe with an advance of 5 em at
  // 16 px should be 80 wide, and at scale 1 it may differ by 10/64 + 0.01, about 0.166, before
  // fontUsed turns false.
  return std::string("async (probe, advancePerEm) => {") + std::string(MEASURE) + R"JS(
  if (document.readyState !== 'complete')
    await new Promise((resolve) => addEventListener('load', resolve, {once: true}));
  await Promise.all([...document.fonts].map((face) => face.load().catch(() => null)));
  await document.fonts.ready;
  return measure(document.documentElement, probe, advancePerEm);
})JS";
}

}  // namespace text_export_spike::browser
