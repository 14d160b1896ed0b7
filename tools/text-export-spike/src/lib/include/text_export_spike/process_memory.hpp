#pragma once

namespace text_export_spike {

/// Keeps memory that the process frees for its own later use instead of handing it back to the
/// system. Every row allocates and frees buffers of a whole embedded font; returned to the
/// kernel, they are faulted in again page by page for the next row. A setting of a program: its
/// main() calls this first, libraries never do.
void keep_freed_memory();

}  // namespace text_export_spike
