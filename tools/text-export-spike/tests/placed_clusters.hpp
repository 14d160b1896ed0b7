#pragma once

// Clusters for a test's rows written as a list, each with its characters, where a measurement
// keeps the characters of all of a row's clusters in one string.

#include <cstddef>
#include <string>
#include <vector>

#include <text_export_spike/round_trip.hpp>

namespace text_export_test {

/// A cluster and its characters, in the order of ClusterMeasurement's figures.
struct PlacedCluster {
  std::size_t char_index = 0;
  std::string text;
  float screen_x = 0.0F;
  float reader_x = 0.0F;
  float deviation = 0.0F;
  bool missing_glyph = false;
  bool left_out = false;
};

inline void add_clusters(text_export_spike::RowMeasurement& measurement,
                         const std::vector<PlacedCluster>& clusters) {
  for (const PlacedCluster& c : clusters) {
    text_export_spike::add_cluster(measurement,
                                   text_export_spike::ClusterMeasurement{
                                       .char_index = c.char_index,
                                       .screen_x = c.screen_x,
                                       .reader_x = c.reader_x,
                                       .deviation = c.deviation,
                                       .missing_glyph = c.missing_glyph,
                                       .left_out = c.left_out,
                                   },
                                   c.text);
  }
}

}  // namespace text_export_test
