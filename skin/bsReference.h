// The reference a component keeps to another component it does not own (a skin data, an image list, a
// menu): SetReference, shared with the platform's controls, lives with TComponent.
#pragma once

#include "Classes.h"
