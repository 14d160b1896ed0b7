// debug_row: how far an SVG reader's layout of exported text drifts from the on-screen layout.
// Takes no arguments; reads the installed recorded scene, or the one in the source tree when run
// from the build tree.
#include <text_export_spike/labels.hpp>
#include <text_export_spike/process_memory.hpp>

#include "search.hpp"

int main(int argc, char** /*argv*/) {
  text_export_spike::keep_freed_memory();
  return debug_row::run(text_export_spike::recorded_scene_path(), argc);
}
