// The reference a component keeps to another component it does not own (a skin data, an image list, a
// menu): set through SetReference, the owner is told by Notification when the referenced component goes
// away, and the component it referenced before no longer tells it.
#pragma once

#include "Classes.h"

template <class F, class V>
void SetReference(TComponent* Owner, F*& Field, V* Value)
{
    if (Field && Field != Value)
        Field->RemoveFreeNotification(Owner);
    Field = Value;
    if (Value)
        Value->FreeNotification(Owner);
}

// On the removal of AComponent, clears each of Fields that referenced it.
template <class... F>
void ForgetReferences(TComponent* AComponent, TOperation Operation, F*&... Fields)
{
    if (Operation != opRemove)
        return;
    ((Fields == AComponent ? void(Fields = nullptr) : void()), ...);
}
