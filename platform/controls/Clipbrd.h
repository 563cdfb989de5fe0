// The clipboard as an object of the class library: text, and pictures that other programs paste. A picture
// goes to it by Assign (a bitmap, a picture or any other graphic, drawn opaque) and is offered as
// "image/png" and "image/bmp"; assigning the clipboard to a picture or a bitmap reads the first of
// "image/png", "image/bmp", "image/jpeg" and "image/gif" that the clipboard holds.
#pragma once

#include <string>

#include "Classes.h"

class TClipboard : public TPersistent {
    DECLARE_CLASS(TClipboard, TPersistent)
public:
    // A graphic or a picture goes to the clipboard (an empty one clears it); anything else raises the
    // conversion error.
    void Assign(TPersistent* Source) override;
    std::string AsText() const;
    void SetAsText(const std::string& Text);
    // Whether the clipboard holds a picture in one of the types read back.
    bool HasPicture() const;

protected:
    // A picture or a bitmap receives the clipboard's picture; EInvalidGraphic "Unsupported clipboard
    // format" when it holds none, the codec's error when its bytes are damaged.
    void AssignTo(TPersistent* Dest) override;
};

// The one clipboard object of the program.
TClipboard* Clipboard();
