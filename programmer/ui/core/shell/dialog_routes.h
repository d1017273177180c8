// The dialogs and windows that commands, function keys and the start-up open.
// The dispatcher decides which one (by command, family and kind); the window
// side keeps one table from each of these to the code that opens it (see
// programmer/ui/qt/shell/dialog_table.cpp), so a new dialog takes over its entry
// there and nothing here changes.
#pragma once

namespace zolvek {

enum class Dialog {
  LoadFile,  // the open-file dialog, then "LoadFileFormatBox"
  SaveFile,  // the save-file dialog, then "SaveAsBox"
  LoadJob,  // a job file read, then the title
  SaveJob,
  Editor,  // the buffer editor window
  MfrTypeBox,  // the device selection
  ReadBox,  // "SIMPLEBOX" with the read procedure
  VerifyBox,
  BlankBox,
  EraseBox,
  BlockErase,  // "ERASEBOX" with the block-erase procedure
  ProgramBox,
  CompareBox,
  LockBitBox,
  MultiLockBit,  // "ERASEBOX" with the multi-lock-bit procedure
  EncrWindow,  // the encryption or EEPROM table window
  Config,  // the configuration dialog of the device's family
  AutoBox,
  AutoBoxConfig,
  AutoBoxBlock,
  IoDefBox,  // the link set-up
  EditStruct,  // the address ranges
  AboutBox,
  VoltageBox,  // F2
  LockBitStatus,  // F7
  LockBitSbStatus,  // F7, the other families
  SignatureBox,  // F8
  StartJobFile,  // start-up: the job named on the command line and its Auto run
  StartJobAsk,  // start-up: a job asked for and its Auto run
};
inline constexpr int kDialogCount = static_cast<int>(Dialog::StartJobAsk) + 1;

}  // namespace zolvek
