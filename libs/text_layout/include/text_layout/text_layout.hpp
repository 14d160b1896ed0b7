#pragma once

// The whole public API of the text_layout library; the contract and the pixel-grid policy are
// at the top of engine.hpp.

#include <text_layout/block.hpp>
#include <text_layout/engine.hpp>
#include <text_layout/font_set.hpp>
#include <text_layout/options.hpp>
#include <text_layout/request.hpp>
