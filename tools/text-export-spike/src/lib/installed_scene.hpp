#pragma once

#include <string_view>

namespace text_export_spike {

/// The installed scene's path from the folder the programs are installed in: relative (such as
/// "../share/text-export-spike/drawlist_world.json") unless the data folder was installed at an
/// absolute place of its own.
extern const std::string_view INSTALLED_SCENE_FROM_PROGRAM;

}  // namespace text_export_spike
