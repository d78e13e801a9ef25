#pragma once
// Every call of the mixing engine returns a Result. Ok is success; everything else names what
// went wrong, and ResultString gives a sentence for logs and alerts.

namespace mixer {

enum class Result {
    Ok = 0,              // success
    InvalidHandle,       // the handle is null, released, or its channel has finished
    ChannelStolen,       // the channel was taken over by a newer play (too few virtual channels)
    FileNotFound,        // no file at the path
    BadFormat,           // the data is not a sound format the loader reads
    FileBad,             // a known format, but the data is damaged or empty
    InvalidParameter,    // a value out of range, not finite, or of the wrong kind
    OutputInitFailed,    // the output (sound device, thread, file) could not be started
    AlreadyInitialized,  // the call is only allowed before System::Init
    NotInitialized,      // the call needs System::Init first
    OutOfMemory,         // a fixed capacity (groups, chain length, command queue) is full
    DspInUse,            // the unit is already in a chain
    DspNotFound,         // the unit is not in this group's chain
    Busy,                // the mixer thread did not take a command within its bounded wait
    FileWriteFailed,     // the output file could not be written
    Unsupported,         // the operation does not apply to this object
};

// A fixed English sentence for the result; never null.
const char* ResultString(Result result);

}  // namespace mixer
