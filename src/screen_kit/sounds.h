// The short sounds the bill screens give ("item_add", "item_delete", "WAIT",
// "LOW_MARGINE", "exp_warnig"): the file <program folder>/sounds/<name>.WAV
// (or the sounds folder beside the binary when the program folder has none),
// played without waiting. A workstation without the file, or without sound,
// stays silent; a sound never stops the screen.
#pragma once

#include <QString>

namespace tarvo {

void play_sound(const QString& app_path, const QString& name);

// The file a sound is played from.
QString sound_file(const QString& app_path, const QString& name);

}  // namespace tarvo
