// What the buffer editor and its dialogs work on; the application owns
// every part.
#pragma once

#include "programmer/link/buffer_transfers.h"
#include "programmer/link/link_state.h"
#include "programmer/link/progress.h"
#include "programmer/ops/buffer_services.h"
#include "programmer/ops/ops_state.h"
#include "programmer/ui/core/editor/buffer_block_work.h"
#include "programmer/ui/core/editor/editor_state.h"

namespace zolvek {

struct EditorParts {
  OpsState& ops;
  LinkState& link;
  BufferTransfers& transfers;
  BufferServices& services;
  Progress& progress;
  EditorState& editor;

  BufferWorkParts Work() const { return {ops, link, transfers, services, progress}; }
};

}  // namespace zolvek
