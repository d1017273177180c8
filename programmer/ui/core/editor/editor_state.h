// What the buffer editor and its dialogs keep for the life of the program,
// whether the editor is open or not. The application owns one; tests make a
// fresh one each. The range dialogs' remembered addresses live in
// OpsState::EditorRanges, which the device selection resets.
#pragma once

#include <cstdint>

#include "programmer/ui/core/editor/search_state.h"

namespace zolvek {

// The view that Exit stores for the next opening.
struct SavedEditorView {
  uint32_t TopRow = 0;
  int32_t CaretColumn = 0;
  int32_t CaretRow = 0;
};

struct EditorState {
  // An editor exists (EditorWindow is not 0): its main menu command stays grayed.
  bool EditorWindowOpen = false;
  SavedEditorView EditorSavedView;
  // A dialog's request that the editor bring an address into view.
  bool EditorJumpPending = false;
  uint32_t EditorJumpAddress = 0;
  // The fill byte (its low byte is used).
  uint16_t FillValue = 0xFFFF;
  // The searches' text and the hits they remember.
  SearchState Search;
};

}  // namespace zolvek
