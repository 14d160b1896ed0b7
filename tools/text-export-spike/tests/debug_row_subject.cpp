// The debug_row program, built once more with a draw-list path that the end-to-end tests write
// their own draw lists to (the real program's path is fixed to the recorded scene).
#include "search.hpp"

int main(int argc, char** /*argv*/) {
  return debug_row::run(DEBUG_ROW_SUBJECT_DRAW_LIST, argc);
}
