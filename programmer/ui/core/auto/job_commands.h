// The start-up's job steps: the job named on the command line or, with the
// job function enabled, one asked for. A job read at start-up is followed by
// the memory-mapping notice and the Auto dialog of the device's family.
//
// Choices where the program's own rules are silent or unsafe:
// - A job named on the command line opens the Auto procedure of its
//   device's family, as a job asked for does: a configuration or block
//   family run under the general procedure would read its steps' bits as
//   other steps.
// - A job path on the command line that is absolute is taken as it stands;
//   a relative one lies in the program's directory.
#pragma once

#include <string>

#include "programmer/ui/core/auto/auto_box.h"
#include "programmer/ui/core/auto/job_file.h"

namespace zolvek {

// What a job at start-up opens besides the file dialogs.
class JobCommandHost : public JobFileHost {
public:
  // The modal "AUTOBOX" with the procedure; returns when it closes.
  virtual void RunAutoBox(AutoProcedure procedure) = 0;
};

// The job file that the command line names.
std::string JobPathOf(const std::string& programDir, const std::string& commandLine);
// Start-up: the job at path read; when it was, the memory-mapping notice and
// the Auto dialog. True when the Auto dialog ran.
bool RunJobFile(const JobFileParts& parts, JobCommandHost& host, const std::string& path);
// Start-up with the job function enabled: a job asked for, read, then as
// RunJobFile. True when the Auto dialog ran.
bool RunAskedJob(const JobFileParts& parts, JobCommandHost& host);

}  // namespace zolvek
