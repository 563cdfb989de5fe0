// How a control's face follows the control's size, read from the corner points of its skin entry.
#pragma once

enum TbsResizeMode : int {
    // No skin rectangle: any size, nothing composed.
    rmNoGeometry = -1,
    // The face keeps the entry's size.
    rmFixed = 0,
    // Nine parts: the corners fixed, the edges and the centre stretched.
    rmNinePart = 1,
    // Three parts across: the left and right ends fixed, the middle stretched.
    rmAcross = 2,
    // Three parts down: the top and bottom ends fixed, the middle stretched.
    rmDown = 3,
};
