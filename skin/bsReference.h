// The references a component keeps to other components it does not own (a skin data, an image list, a
// menu): set through SetReference (Classes.h), the owner is told by Notification when the referenced
// component goes away, and ForgetReferences clears the fields that held it.
#pragma once

#include "Classes.h"

// On the removal of AComponent, clears each of Fields that referenced it.
template <class... F>
void ForgetReferences(TComponent* AComponent, TOperation Operation, F*&... Fields)
{
    if (Operation != opRemove)
        return;
    ((Fields == AComponent ? void(Fields = nullptr) : void()), ...);
}
