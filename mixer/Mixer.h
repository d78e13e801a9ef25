#pragma once
// The mixing engine in one include: System, Sound, Channel, ChannelGroup, DSP, Result and the
// unit parameter tables.
#include "mixer/core/Channel.h"
#include "mixer/core/ChannelGroup.h"
#include "mixer/core/DSP.h"
#include "mixer/core/Result.h"
#include "mixer/core/Sound.h"
#include "mixer/core/System.h"
#include "mixer/core/Types.h"
