// debug_row: how far an SVG reader's layout of exported text drifts from the on-screen layout.
// Takes no arguments; reads the recorded scene at the path fixed when it was built.
#include <text_export_spike/labels.hpp>
#include <text_export_spike/process_memory.hpp>

#include "search.hpp"

int main(int argc, char** /*argv*/) {
  text_export_spike::keep_freed_memory();
  return debug_row::run(text_export_spike::DRAW_LIST_PATH, argc);
}
