/*
 * Maps each Result enumerator to one fixed English sentence through a single switch. The sentences
 * are string literals, so the returned pointer stays valid for the whole run and the caller must
 * not free it.
 */
#include "mixer/core/Result.h"

namespace mixer {

const char* ResultString(Result result) {
    // There is no default case on purpose of checking: compilers that warn about unhandled
    // enumerators can then point out a Result added without a sentence here.
    switch (result) {
    case Result::Ok: return "No errors.";
    case Result::InvalidHandle: return "An invalid object handle was used.";
    case Result::ChannelStolen: return "The channel was stolen by a newer sound.";
    case Result::FileNotFound: return "File not found.";
    case Result::BadFormat: return "Unsupported file or audio format.";
    case Result::FileBad: return "The file is damaged or holds no audio.";
    case Result::InvalidParameter: return "An invalid parameter was passed to this function.";
    case Result::OutputInitFailed: return "The output could not be initialized.";
    case Result::AlreadyInitialized: return "Cannot call this command after System::Init.";
    case Result::NotInitialized: return "The system has not been initialized.";
    case Result::OutOfMemory: return "Not enough room for this object (a fixed capacity is full).";
    case Result::DspInUse: return "The DSP unit is already in a chain.";
    case Result::DspNotFound: return "The DSP unit is not in this chain.";
    case Result::Busy: return "The mixer thread did not respond in time.";
    case Result::FileWriteFailed: return "The output file could not be written.";
    case Result::Unsupported: return "The operation is not supported by this object.";
    }
    // Reached only by a value that matches no enumerator, such as static_cast<Result>(99), so even
    // then the caller gets a printable string and not null.
    return "Unknown result.";
}

}  // namespace mixer
