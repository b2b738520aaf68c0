// Decoded sound as the program holds a song: 16-bit stereo frames. A sample the browser
// decoded from a 16-bit file (its value / 32768) comes back as the file's own value.
'use strict';

function toStereo16(left, right, frames) {
  for (let i = 0; i < left.length; i++) {
    frames[i * 2] = Math.max(-32768, Math.min(32767, Math.round(left[i] * 32768)));
    frames[i * 2 + 1] = Math.max(-32768, Math.min(32767, Math.round(right[i] * 32768)));
  }
}
