// Where the form puts its texts and fields, in the order the fields are edited, and which
// record field each one edits. Positions of labels and values are in the form area's
// window (screen column = x + 4, screen row = y + 1); frame texts are in screen coordinates.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/config_record.h"

namespace rv::form {

struct PlacedText {
  int x, y;
  std::string_view text;
};

inline constexpr std::array<PlacedText, 4> kFrameTexts{{
    {5, 1, "Version 1.0"},
    {35, 1, "RELLAVOX"},
    {59, 1, "Linux port 2026"},
    {24, 25, " ESC to ABORT  F1 to SAVE and EXIT"},
}};

inline constexpr std::array<PlacedText, 13> kLabels{{
    {2, 2, "COM Port"},
    {2, 3, "Allow LD?"},
    {2, 4, "Allow PC Pursuit?"},
    {2, 5, "Validated SEC Level"},
    {2, 6, "Allow DUPE Phone #?"},
    {2, 7, "Log"},
    {16, 8, "Flag A      Flag B      Flag C      Flag D"},
    {5, 11, "Initialization String"},
    {5, 13, "Hangup String"},
    {5, 15, "Dialing Prefix"},
    {5, 17, "Long Distance Prefix"},
    {5, 19, "2400 Baud String"},
    {5, 21, "Off Hook String"},
}};

enum class Kind : std::uint8_t { number, toggle, text };

struct Field {
  int x, y;
  int shown;  // cells when the whole form is drawn
  int taken;  // characters while the field is edited
  Kind kind;
};

inline constexpr int kFieldCount = 16;
inline constexpr int kPcpField = 3;
// The PC Pursuit box's three texts: shown with 14 cells, edited with at most 13 characters,
// so a stored text always ends inside its 14-byte record field.
inline constexpr int kPcpShown = 14;
inline constexpr int kPcpTaken = 13;

// The last row of the form area, free of labels and fields: notices go there.
inline constexpr int kNoticeRow = 23;

inline constexpr std::array<Field, kFieldCount> kFields{{
    {25, 2, 2, 2, Kind::number},  // 1 COM port
    {25, 3, 3, 3, Kind::toggle},  // 2 long distance
    {25, 4, 3, 3, Kind::toggle},  // 3 PC Pursuit
    {25, 5, 5, 5, Kind::number},  // 4 security level (first three characters count)
    {25, 6, 3, 3, Kind::toggle},  // 5 duplicate numbers
    {10, 7, 60, 50, Kind::text},  // 6 log path
    {15, 9, 8, 8, Kind::text},    // 7 flag mask A
    {27, 9, 8, 8, Kind::text},    // 8 flag mask B
    {39, 9, 8, 8, Kind::text},    // 9 flag mask C
    {51, 9, 8, 8, Kind::text},    // 10 flag mask D
    {5, 12, 60, 60, Kind::text},  // 11 initialisation
    {5, 14, 60, 60, Kind::text},  // 12 hang-up
    {5, 16, 60, 60, Kind::text},  // 13 dialing prefix
    {5, 18, 60, 60, Kind::text},  // 14 long-distance prefix
    {5, 20, 60, 60, Kind::text},  // 15 2400 bps string
    {5, 22, 60, 60, Kind::text},  // 16 off-hook string
}};

constexpr const Field& field(int number) {
  return kFields[static_cast<std::size_t>(number - 1)];
}

// The record field behind a number or switch field (1 to 5).
std::int16_t& number_of(DoorConfig& c, int number);
// The record field behind a text field (6 to 16).
std::span<char> text_of_field(DoorConfig& c, int number);

}  // namespace rv::form
