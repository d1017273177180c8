/*
 * Maps each Dialog value to the window title it is shown with.
 */
#include "programmer/ui/core/dialog_routes.h"

namespace zolvek {

const char* DialogTitle(Dialog dialog) {
  switch (dialog) {
    case Dialog::LoadFile: return "Load File";
    case Dialog::SaveFile: return "Save File";
    case Dialog::LoadJob: return "Load Job File";
    case Dialog::SaveJob: return "Save Job File";
    case Dialog::Editor: return "Editor";
    case Dialog::MfrTypeBox: return "Mfr./Type  Select";
    case Dialog::ReadBox: return "Read Device";
    case Dialog::VerifyBox: return "Verify Device";
    case Dialog::BlankBox: return "Blank Check Device";
    // Several dialogs share one title: both erase dialogs are "Erase Device", and the three auto
    // dialogs are "Auto function".
    case Dialog::EraseBox:
    case Dialog::BlockErase: return "Erase Device";
    case Dialog::ProgramBox: return "Program Device";
    case Dialog::CompareBox: return "Compare Device";
    case Dialog::LockBitBox:
    case Dialog::MultiLockBit: return "Boot Lockout";
    case Dialog::EncrWindow: return "Encryption Code";
    case Dialog::Config: return "Configuration";
    case Dialog::AutoBox:
    case Dialog::AutoBoxConfig:
    case Dialog::AutoBoxBlock: return "Auto function";
    case Dialog::IoDefBox: return "I/O Base address";
    case Dialog::EditStruct: return "Modify Programmer Buffer Mapping";
    case Dialog::AboutBox: return "About Brenno";
    case Dialog::VoltageBox: return "Voltage";
    case Dialog::LockBitStatus:
    case Dialog::LockBitSbStatus: return "Lock Bit Status";
    case Dialog::SignatureBox: return "Signature";
    case Dialog::StartJobFile:
    case Dialog::StartJobAsk: return "Job File";
  }
  // Any value not named in the switch gets an empty title.
  return "";
}

}  // namespace zolvek
