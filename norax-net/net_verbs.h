// The verbs of norax-net. Each takes the arguments after the verb, throws
// Failure on an error and returns the exit status; each has a help text.
#pragma once

#include <string>
#include <vector>

namespace norax::tools {

using Arguments = std::vector<std::string>;

int build_verb(const Arguments& args);
int dump_verb(const Arguments& args);
int aux_verb(const Arguments& args);
int dbf_verb(const Arguments& args);
int tntp_verb(const Arguments& args);
int synth_verb(const Arguments& args);

extern const char* const k_build_help;
extern const char* const k_dump_help;
extern const char* const k_aux_help;
extern const char* const k_dbf_help;
extern const char* const k_tntp_help;
extern const char* const k_synth_help;

}  // namespace norax::tools
