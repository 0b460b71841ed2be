#pragma once

#include <cstdint>

// The kinds of label and their text alignment; the values are stored in project files.
enum LabelType : int32_t {
    ltSequential = 0,
    ltVariableText = 1,
    ltVariableImage = 2,
    ltVariableQR = 3
};

// Image and QR labels show a picture, sized in millimetres and resized with handles; the other
// kinds show text.
constexpr bool isPictureKind(int32_t type) {
    return type == ltVariableImage || type == ltVariableQR;
}

enum LabelAlignment : int32_t { laLeft = 0, laCenter = 1, laRight = 2 };
