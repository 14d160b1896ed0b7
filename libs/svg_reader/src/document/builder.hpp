#pragma once

#include <variant>

#include <svg_reader/error.hpp>
#include <svg_reader/options.hpp>
#include <svg_reader/tree.hpp>

#include "document/source_document.hpp"

namespace svg_reader {

/// Turns an indexed document, whose root is an svg element, into a tree: styles cascaded and
/// inherited, shapes made paths, `use` expanded, text laid out. `defs`, `symbol` (outside `use`),
/// `style` and unknown elements draw nothing. A `use` that refers to itself, directly or through
/// other `use` elements or an ancestor, draws nothing; instancing beyond MAX_USE_EXPANSION
/// elements and characters, or nesting beyond MAX_NESTING through `use`, is an error.
[[nodiscard]] std::variant<Tree, Error> build_tree(const SourceDocument& document,
                                                   const Options& options);

}  // namespace svg_reader
