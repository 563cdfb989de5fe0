// An image button kept as an item of a collection (the frame's quick buttons, the ribbon's buttons): its
// looks, shared by the kinds of such items.
#pragma once

#include <string>

#include "Classes.h"

class TbsButtonItem : public TCollectionItem {
    DECLARE_CLASS(TbsButtonItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;

    // Each change of the image, the state or the visibility tells the collection.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value)
    {
        FImageIndex = Value;
        Changed(false);
    }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value)
    {
        FEnabled = Value;
        Changed(false);
    }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value)
    {
        FVisible = Value;
        Changed(false);
    }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }

protected:
    // Copies Source's image, hint, state and visibility (not its handler or menu) and tells the collection.
    void AssignLooks(const TbsButtonItem& Source)
    {
        FImageIndex = Source.FImageIndex;
        FHint = Source.FHint;
        FEnabled = Source.FEnabled;
        FVisible = Source.FVisible;
        Changed(false);
    }

private:
    int FImageIndex = -1;
    std::string FHint;
    bool FEnabled = true;
    bool FVisible = true;
};
