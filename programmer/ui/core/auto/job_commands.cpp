/*
 * Runs a job at start-up, from a path or from one the user picks. When the job reads, it shows the
 * memory-mapping notice and opens the Auto procedure that the current device's family selects.
 */
#include "programmer/ui/core/auto/job_commands.h"

#include "programmer/ops/device_selection.h"
#include "programmer/ui/core/auto/auto_box_procs.h"

namespace zolvek {

namespace {

void RunAutoOfFamily(const JobFileParts& parts, JobCommandHost& host) {
  ShowMemoryMapping(parts.ops, host.Panel());
  // With no current device, family 0 is passed and picks the procedure.
  const DeviceTypeRecord* device = parts.ops.CurrentDevice();
  host.RunAutoBox(AutoProcedureFor(device ? device->family : 0));
}

}  // namespace

std::string JobPathOf(const std::string& programDir, const std::string& commandLine) {
  // No separator is added: "/opt/p/" + "a.cfg" gives "/opt/p/a.cfg".
  if (!commandLine.empty() && commandLine.front() == '/') return commandLine;
  return programDir + commandLine;
}

bool RunJobFile(const JobFileParts& parts, JobCommandHost& host, const std::string& path) {
  // Only a result of exactly 1 counts as read; ReadJobFile has already shown why otherwise.
  if (ReadJobFile(parts, host, path) != 1) return false;
  RunAutoOfFamily(parts, host);
  return true;
}

bool RunAskedJob(const JobFileParts& parts, JobCommandHost& host) {
  if (LoadJobFile(parts, host) != 1) return false;
  RunAutoOfFamily(parts, host);
  return true;
}

}  // namespace zolvek
