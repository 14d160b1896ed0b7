/*
 * Splits a command into words in one pass over its characters, expanding no variables or patterns,
 * and returns a message instead of the words at the first fault. The finished words must then name
 * both {in} and {out}.
 */
#include <text_export_spike/command_reader.hpp>

#include <algorithm>

namespace text_export_spike {

std::variant<std::vector<std::string>, std::string> split_command(std::string_view command) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == ' ' || c == '\t') {
      if (in_word) {
        words.push_back(std::move(word));
        // A moved-from string's value is unspecified, so it is emptied before the next word.
        word.clear();
        in_word = false;
      }
      continue;
    }
    // Set before any quote is handled, so '' still yields a word, an empty one.
    in_word = true;
    if (c == '\'') {
      const std::size_t close = command.find('\'', i + 1);
      if (close == std::string_view::npos) {
        return "the command has an unclosed single quote";
      }
      word += command.substr(i + 1, close - i - 1);
      i = close;
    } else if (c == '"') {
      std::size_t j = i + 1;
      for (; j < command.size() && command[j] != '"'; ++j) {
        // Stepping over the backslash keeps an escaped quote from reaching the loop's test and
        // ending the string.
        if (command[j] == '\\' && j + 1 < command.size() &&
            (command[j + 1] == '"' || command[j + 1] == '\\')) {
          ++j;
        }
        word += command[j];
      }
      if (j == command.size()) {
        return "the command has an unclosed double quote";
      }
      i = j;
    } else if (c == '\\') {
      if (i + 1 == command.size()) {
        return "the command ends in a backslash";
      }
      word += command[++i];
    } else {
      word += c;
    }
  }
  if (in_word) {
    words.push_back(std::move(word));
  }
  if (words.empty()) {
    return "the command is empty";
  }
  for (const std::string_view place : {"{in}", "{out}"}) {
    // The place may be only part of a word, as in --out={out}.
    const bool named = std::any_of(words.begin(), words.end(), [place](const std::string& w) {
      return w.find(place) != std::string::npos;
    });
    if (!named) {
      return "the command names no " + std::string(place) + " (the file it is to " +
             (place == "{in}" ? "read" : "write") + ")";
    }
  }
  return words;
}

}  // namespace text_export_spike
