// Where the program draws its controls on the 640 x 480 panel, for tests that click them or look
// at them on the screen. The rows are those of a program that found one port (the mode row at
// y 138); with two ports or more a port row comes first and pushes the rows below down by 34.
#pragma once

struct PanelRect {
    int x, y, width, height;

    int CentreX() const { return x + width / 2; }
    int CentreY() const { return y + height / 2; }
    int Right() const { return x + width; }
    int Bottom() const { return y + height; }
    // A point just inside the frame: filled blue on a checked box, white on an unchecked one.
    int InsideX() const { return x + 4; }
    int InsideY() const { return y + 4; }
};

namespace panel {

// clang-format off
//                                    x    y  width height
inline constexpr PanelRect kStatus     {  8,  72, 400, 32};
inline constexpr PanelRect kCondition  {  8, 104, 400, 32};
inline constexpr PanelRect kTranslation{  8, 138, 240, 32};
inline constexpr PanelRect kDirect     {258, 138, 160, 32};
inline constexpr PanelRect kRkana      {428, 138, 140, 32};
inline constexpr PanelRect kExit       {  8, 172, 300, 32};
inline constexpr PanelRect kCaps       {  8, 206, 128, 32};
inline constexpr PanelRect kKana       {144, 206, 128, 32};
inline constexpr PanelRect kPause      {  8, 240, 112, 32};
inline constexpr PanelRect kAutoType   {  8, 274, 150, 32};
inline constexpr PanelRect kPaste      {440, 274, 112, 32};
inline constexpr PanelRect kSaveLog    {  8, 410, 440, 32};

// The button of port 1 in the port row of a program that found two ports or more.
inline constexpr PanelRect kFirstPort  { 96, 138,  32, 32};
// clang-format on

}  // namespace panel
