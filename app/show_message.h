// ShowMessage: the numbered warning box (caption "Kelvorama Professional", exclamation, OK).
#pragma once

#include "document/document.h"

namespace kv {

// Shows message `number` and returns when the user has closed it (answers 1). Message 100 clears
// the document's unknown-key flag before the box shows.
int ShowMessage(Document& doc, int number);

}  // namespace kv
