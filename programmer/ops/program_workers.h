// The programming workers: write the buffer into the device.
//
// From the programmer-held buffer the PC only paces the programmer page by
// page (ProgramFromBuffer, and the variants for devices that program in
// passes or in cycles closed by a check pass); from PcBuffer the PC streams
// every byte over the link in use (ProgramStreamCom, -Lpt, -Usb). Each keeps
// the engine's conventions: ErrorAddress 0 at the start, the counter drawn as
// "%06lX", ESC sampled at each handshake (1 sent instead of 0, LinkStatus 5),
// the final status read so that the programmer's last byte is consumed, and
// the programmer's error address read after a failure status.
//
// Each returns 0 for success or 1 for failure; ProgramBlockOp returns the
// programmer's status byte. The caller (a dispatcher) has checked the Target
// Zone and the buffer bounds; each checks them again (Admissible), so a
// worker run on its own never indexes past a buffer either.
//
// ProgramFromBufferPasses fails a run whose pass opening or pass status does
// not come (the exchange goes on as it would), so that a late byte is never
// taken for a pass status of 0.
//
// ProgramFromBuffer for a device larger than the internal buffer ORs bits 16
// and 17 of the page it reached into the programmer's error address, so the
// address is right whether the programmer fills register 24 or leaves it 0.
#pragma once

#include <cstdint>

#include "programmer/ops/operation_engine.h"

namespace zolvek {

// The page replies and the final status of the programmer-buffer workers
// wait at least as long as the work they follow can take on a real chip
// (WorkWait, LinkTimings): on USB one reply may follow 64 KB, or a whole
// small device. A final status that does not come ends in LinkStatus
// kStatusNoPack ("Time out !"), the link marked for a drain. The status of
// one named block is awaited as the programming of the whole device (the
// most a block can be), at least a page's wait. The pages of the pass and
// cycle workers (256 bytes on every link), their pass replies and pass
// statuses (the zone past the last page) are awaited for their work too.
// After a page that did not answer within that, nothing is left that a
// status would follow: the status (the pass status, the failure exit's
// byte) gets only kFinal, so a programmer that stopped answering is
// reported within a page's bound and that count.
// A stream's bytes and handshakes may wait for a page's work before the
// programmer takes them (StreamWorkMs); its exchange replies and final
// status wait for the bytes the programmer may still hold (StreamExchangeWait,
// StreamFinalWait), the final status only its count after a byte that was
// never taken.
// Reply waits of the programming workers.
namespace program_wait {
inline constexpr uint32_t kPage = 555;
inline constexpr uint32_t kPassPage = 155;
inline constexpr uint32_t kPassStatus = 500;
inline constexpr uint32_t kFinal = 55;
inline constexpr uint32_t kStreamByte = 185;
}  // namespace program_wait

int ProgramFromBuffer(OperationEngine& e, ProgressTarget* dialog, CounterField* dc);
int ProgramFromBufferPasses(OperationEngine& e, ProgressTarget* dialog, CounterField* dc);
int ProgramFromBufferVerified(OperationEngine& e, ProgressTarget* dialog, CounterField* dc);
int ProgramStreamCom(OperationEngine& e, ProgressTarget* dialog, CounterField* dc);
int ProgramStreamLpt(OperationEngine& e, ProgressTarget* dialog, CounterField* dc);
int ProgramStreamUsb(OperationEngine& e, ProgressTarget* dialog, CounterField* dc);
// The programmer's status for one block (0 success); 1 when the command
// could not be framed or no status came.
int ProgramBlockOp(OperationEngine& e, uint8_t block);

}  // namespace zolvek
