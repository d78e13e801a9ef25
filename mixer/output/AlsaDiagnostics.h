#pragma once
// The ALSA library prints its own errors to stderr (a dozen lines when there is no sound card)
// before SDL reports one failure. Call this before a device is opened: it installs a silent
// error handler in the process's ALSA library, which SDL then loads and shares. Does nothing
// when ALSA is not installed. Safe to call more than once.
namespace mixer {
void SilenceAlsaDiagnostics();
}
