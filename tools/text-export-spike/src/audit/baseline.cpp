/*
 * Turns a JSON report written earlier back into a Baseline that a new audit can be compared with.
 * read_baseline loads the file under a size limit and hands the text to parse_baseline, which goes
 * over it twice: once for the schema version alone, then field by field through the nested read
 * functions. Those share one Reader; a false return travels up to parse_baseline, which turns the
 * Reader's message into the error text. Labels are not kept as such: each row carries a copy of
 * its label's fields. The key functions at the end serve both the duplicate check here and the
 * matching of labels and rows.
 */
#include <text_export_audit/baseline.hpp>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <span>

#include <json_reader/decode.hpp>
#include <text_export_audit/audit.hpp>
#include <text_export_audit/reports.hpp>

namespace text_export_audit {
namespace {

using json_reader::Reader;
using json_reader::StructShape;
using json_reader::Token;

// The layout this version reads: the one it writes.
constexpr int READ_SCHEMA_VERSION = JSON_SCHEMA_VERSION;

template <std::size_t N>
using Names = std::array<std::string_view, N>;

// The position of a name in these arrays is the field number that read_struct passes to its
// callback. Reordering or inserting a name therefore means changing the matching switch too, or
// values end up in the wrong members.
constexpr Names<3> TOP_FIELDS{"font", "readers", "labels"};
constexpr Names<1> FONT_FIELDS{"sha256"};
constexpr Names<2> READER_FIELDS{"name", "version"};
constexpr Names<5> LABEL_FIELDS{"origins", "text", "size", "wrap_width", "rows"};
constexpr Names<6> ROW_FIELDS{"row", "text", "export", "reader", "status", "deviation"};

bool read_index(Reader& reader, std::size_t& out) {
  // Looking at the token first gives text, null and the like a type error, while a number of the
  // wrong kind gets the value error below.
  if (reader.peek() != Token::Number) {
    return reader.fail_invalid_type("a non-negative integer");
  }
  json_reader::Number number;
  if (!reader.read_number(number)) {
    return false;
  }
  if (number.kind != json_reader::Number::Kind::Unsigned) {
    return reader.fail("invalid value: expected a non-negative integer");
  }
  out = static_cast<std::size_t>(number.unsigned_value);
  return true;
}

// A number, or null for nothing.
bool read_nullable(Reader& reader, std::optional<float>& out) {
  if (reader.peek() == Token::Null) {
    // Null clears whatever the caller's optional held, so a repeated key cannot leave an earlier
    // number behind.
    out.reset();
    return reader.read_null();
  }
  float value = 0.0F;
  if (!json_reader::read(reader, value)) {
    return false;
  }
  out = value;
  return true;
}

// Every key of an object, in turn, to `on_key`, which reads or skips its value.
template <class OnKey>
bool read_object(Reader& reader, std::string_view expecting, OnKey&& on_key) {
  if (reader.peek() != Token::Object) {
    return reader.fail_invalid_type(expecting);
  }
  reader.begin_object();
  // The flag is true for the first key only, and is handed to next_key on each round.
  for (bool first = true;; first = false) {
    bool present = false;
    std::string_view key;
    if (!reader.next_key(first, present, key)) {
      return false;
    }
    if (!present) {
      return reader.end_object();
    }
    const std::string name(key);  // the view lasts only until the next read
    // The callback must consume exactly one value; otherwise the next round would look for a key
    // in the middle of it.
    if (!reader.read_colon() || !on_key(name)) {
      return false;
    }
  }
}

// The keys may come in any order, so the values are collected first and the alternative is chosen
// once the object has ended. For example, kind "sample" with row 3 and no sweep_width gives
// SampleOrigin{3, nullopt}. Unknown keys are skipped, and a repeated key replaces the earlier
// value.
bool read_origin(Reader& reader, text_export_spike::LabelOrigin& out) {
  std::string kind;
  std::optional<std::string> file;
  std::optional<std::size_t> operation;
  std::optional<std::size_t> row;
  std::optional<float> sweep_width;
  const bool read = read_object(reader, "an origin", [&](const std::string& key) {
    if (key == "kind") {
      return json_reader::read(reader, kind);
    }
    if (key == "file") {
      // emplace fills the optional before the value is read; should the read fail, the whole
      // function returns false and the empty text is never used.
      return json_reader::read(reader, file.emplace());
    }
    if (key == "operation") {
      return read_index(reader, operation.emplace());
    }
    if (key == "row") {
      return read_index(reader, row.emplace());
    }
    if (key == "sweep_width") {
      // A missing sweep_width and a null one both end as nullopt.
      return read_nullable(reader, sweep_width);
    }
    return reader.skip_value();
  });
  if (!read) {
    return false;
  }
  if (kind == "draw_list" && file && operation) {
    out = text_export_spike::DrawListOrigin{std::move(*file), *operation};
    return true;
  }
  if (kind == "sample" && row) {
    out = text_export_spike::SampleOrigin{*row, sweep_width};
    return true;
  }
  return reader.fail(
      "invalid value: expected an origin of kind `draw_list` with `file` and `operation`, or "
      "`sample` with `row`");
}

// Holds a label's own fields while its rows are read, since each row takes a copy of them.
struct LabelFields {
  std::vector<text_export_spike::LabelOrigin> origins;
  std::string text;
  float size = 0.0F;
  std::optional<float> wrap_width;
};

// The label must already have at least one origin, because front() on an empty vector is
// undefined; read_label checks this before it gets here. Only the first origin is kept for a row.
bool read_row(Reader& reader, const LabelFields& label, BaselineRow& out) {
  out.label_text = label.text;
  out.size = label.size;
  out.wrap_width = label.wrap_width;
  out.origin = label.origins.front();
  std::string form;
  const bool read =
      json_reader::read_struct(reader, StructShape{"a row", ROW_FIELDS}, [&](std::size_t field) {
        switch (field) {
          case 0:
            return read_index(reader, out.row);
          case 1:
            return json_reader::read(reader, out.text);
          case 2:
            return json_reader::read(reader, form);
          case 3:
            return json_reader::read(reader, out.reader);
          case 4:
            return json_reader::read(reader, out.status);
          default:
            return read_nullable(reader, out.deviation);
        }
      });
  if (!read) {
    return false;
  }
  // The form is read as text and mapped afterwards, so a name that form_named does not know stops
  // the whole parse instead of giving a row with a default form.
  const auto named = form_named(form);
  if (!named) {
    return reader.fail("invalid value: unknown export form \"" + form + "\"");
  }
  out.form = *named;
  if (out.status == status_name(RowStatus::Measured)) {
    // JSON has no NaN: a measured row written without a deviation had a NaN one.
    out.deviation = out.deviation.value_or(std::nanf(""));
  } else {
    // For any other status a recorded number is dropped. After this, nullopt means that nothing
    // was measured and NaN means a measurement without a number, and change_of treats the two
    // differently.
    out.deviation.reset();
  }
  return true;
}

// Appends to the list shared by all labels, so the borders between labels are lost here; labels_of
// rebuilds them from the copied fields.
bool read_label(Reader& reader, std::vector<BaselineRow>& rows) {
  LabelFields label;
  // The rows come last in the report; they are read once the label's own fields are known.
  return json_reader::read_struct(
      reader, StructShape{"a label", LABEL_FIELDS}, [&](std::size_t field) {
        switch (field) {
          case 0:
            if (!json_reader::read_sequence(
                    reader, [&] { return read_origin(reader, label.origins.emplace_back()); })) {
              return false;
            }
            // An empty list is refused because read_row takes the first origin.
            return !label.origins.empty() ||
                   reader.fail("invalid length 0, expected at least one origin");
          case 1:
            return json_reader::read(reader, label.text);
          case 2:
            return json_reader::read(reader, label.size);
          case 3:
            return read_nullable(reader, label.wrap_width);
          default:
            // Catches rows that arrive while no origin has been read yet, which the check on the
            // origins field alone would not see.
            if (label.origins.empty()) {
              return reader.fail("a label's `rows` come before its `origins`");
            }
            return json_reader::read_sequence(
                reader, [&] { return read_row(reader, label, rows.emplace_back()); });
        }
      });
}

bool read_reader(Reader& reader, BaselineReader& out) {
  return json_reader::read_struct(
      reader, StructShape{"a reader", READER_FIELDS}, [&](std::size_t field) {
        // Both fields are text, so the field number only picks the target: 0 is the name,
        // otherwise the version.
        return json_reader::read(reader, field == 0 ? out.name : out.version);
      });
}

bool read_report(Reader& reader, Baseline& out) {
  return json_reader::read_struct(
      reader, StructShape{"a report", TOP_FIELDS}, [&](std::size_t field) {
        switch (field) {
          case 0:
            return json_reader::read_struct(
                reader, StructShape{"a font", FONT_FIELDS},
                [&](std::size_t) { return json_reader::read(reader, out.font_sha256); });
          case 1:
            return json_reader::read_sequence(
                reader, [&] { return read_reader(reader, out.readers.emplace_back()); });
          default:
            return json_reader::read_sequence(reader, [&] { return read_label(reader, out.rows); });
        }
      });
}

// The report's schema_version, read before anything else, since the rest of its layout
// depends on it.
std::variant<std::size_t, std::string> schema_version_of(std::string_view document) {
  // This pass has a Reader of its own, so parse_baseline can start again from the beginning of the
  // document.
  Reader reader(document);
  std::optional<std::size_t> version;
  const bool read = read_object(reader, "a report", [&](const std::string& key) {
    // The first schema_version counts; a second one falls through to skip_value.
    if (key == "schema_version" && !version) {
      return read_index(reader, version.emplace());
    }
    return reader.skip_value();
  });
  // The whole document is walked, not just the part up to the version, so malformed JSON or
  // trailing content is reported before any complaint about the version.
  if (!read || !reader.expect_end()) {
    return reader.error_message();
  }
  if (!version) {
    return std::string("no schema_version: not a JSON report of ") + std::string(AUDIT_NAME);
  }
  return *version;
}

// Each part with its length, so that no text can pass for a separator.
void add_part(std::string& key, std::string_view part) {
  // The length is in bytes. "a" then "bc" gives "1:a2:bc", while "ab" then "c" gives "2:ab1:c",
  // where plain joining would give "abc" for both.
  key += std::to_string(part.size());
  key += ':';
  key += part;
}

// The origin is part of the key, so the same text drawn at two places may have the same row
// numbers without counting as a duplicate.
std::string key_of(const BaselineRow& row) {
  std::string key = label_content_key(row.label_text, row.size, row.wrap_width);
  add_part(key, text_export_spike::describe_origin(row.origin));
  key += row_cell_key(row.row, row.form, row.reader);
  return key;
}

}  // namespace

// Numbers go in as number_text prints them, so two sizes are equal here when their printed forms
// are. Both sides of a comparison must build their keys through this function.
std::string label_content_key(std::string_view text, float size, std::optional<float> wrap_width) {
  std::string key;
  add_part(key, text);
  add_part(key, number_text(size));
  add_part(key, wrap_width ? number_text(*wrap_width) : std::string("none"));
  return key;
}

// Takes the reader's name without its version, so rows still match after a reader has been
// updated.
std::string row_cell_key(std::size_t row, text_export_spike::ExportForm form,
                         std::string_view reader) {
  std::string key;
  add_part(key, std::to_string(row));
  add_part(key, form_name(form));
  add_part(key, reader);
  return key;
}

std::variant<Baseline, std::string> parse_baseline(std::string_view document,
                                                   const std::string& file) {
  const std::string name = "baseline " + file + ": ";
  const auto version = schema_version_of(document);
  if (const auto* problem = std::get_if<std::string>(&version)) {
    return name + *problem;
  }
  const std::size_t schema_version = std::get<std::size_t>(version);
  // Only the exact version passes: a lower one is refused here and a higher one below, before any
  // other field is interpreted.
  if (schema_version < static_cast<std::size_t>(READ_SCHEMA_VERSION)) {
    return name + "schema_version " + std::to_string(schema_version) +
           " is older than this version reads (" + std::to_string(READ_SCHEMA_VERSION) +
           "): its rows do not tell a measured row from one that compared nothing; write a new "
           "baseline with --write-baseline";
  }
  if (schema_version > static_cast<std::size_t>(READ_SCHEMA_VERSION)) {
    return name + "schema_version " + std::to_string(schema_version) +
           " is newer than this version reads (" + std::to_string(READ_SCHEMA_VERSION) + ")";
  }
  Baseline baseline;
  baseline.file = file;
  Reader reader(document);
  if (!read_report(reader, baseline) || !reader.expect_end()) {
    return name + reader.error_message();
  }
  // Two rows with one key would fall into the same label and cell when compared: one could be
  // matched and the other would be listed as gone. The file is refused instead.
  std::set<std::string> seen;
  for (const BaselineRow& row : baseline.rows) {
    if (!seen.insert(key_of(row)).second) {
      return name + "row " + std::to_string(row.row) + " of " +
             text_export_spike::describe_origin(row.origin) + " in " +
             std::string(form_name(row.form)) + " through " + row.reader + " is recorded twice";
    }
  }
  return baseline;
}

std::variant<Baseline, std::string> read_baseline(const std::string& path, std::uint64_t max_size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return "baseline " + path + ": " + std::strerror(errno);
  }
  std::string content;
  char buffer[1 << 16];
  // The last block is usually shorter than the buffer, which makes read fail although bytes
  // arrived; gcount keeps the loop going for it. A file of 70000 bytes comes as 65536 and then
  // 4464, and the next round gets 0 and ends.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    // The content never exceeds max_size, so the subtraction cannot wrap around. With a limit of
    // 70000 and 65536 bytes held, a block of 4464 still fits and one of 4465 does not.
    if (static_cast<std::uint64_t>(in.gcount()) > max_size - content.size()) {
      return "baseline " + path + ": larger than the limit of " + std::to_string(max_size) +
             " bytes";
    }
    content.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end also stops the loop, so only bad() tells a real read error from a complete
  // file.
  if (in.bad()) {
    return "baseline " + path + ": " + std::strerror(errno);
  }
  return parse_baseline(content, path);
}

// Returns nullopt when the comparison may go ahead. A font change allowed here still shows in the
// result, since compare_with_baseline records both hashes when they differ.
std::optional<std::string> baseline_font_problem(const Baseline& baseline,
                                                 std::string_view font_sha256,
                                                 bool allow_font_change) {
  if (allow_font_change || baseline.font_sha256 == font_sha256) {
    return std::nullopt;
  }
  return "baseline " + baseline.file + ": made with another font (SHA-256 " + baseline.font_sha256 +
         ", now " + std::string(font_sha256) +
         "); its deviations do not hold for this one (--allow-font-change compares them anyway)";
}

}  // namespace text_export_audit
