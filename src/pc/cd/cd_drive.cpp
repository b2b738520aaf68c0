/*
 * Emulates the drive's audio as a stream tied to the machine clock: rendered_ counts the frames
 * handed out so far, and frames_at gives the number due at a given time. Every state change calls
 * catch_up first, so the frames up to that moment are rendered under the old state. run hands out
 * blocks of the play's audio, then silence, moving head_ forward and ending the play at end_.
 */
#include "pc/cd/cd_drive.h"

#include <algorithm>

#include "pc/machine/clock.h"

namespace pc {

namespace {

// The output stream is handed out in steps of at least this many frames (1.45 ms), and
// at most this many at once.
constexpr std::uint64_t kStepFrames = 64;
constexpr std::size_t kBlockFrames = 1024;

constexpr std::uint64_t kFirstTrackFrame = std::uint64_t{kCdFirstTrackSector} * kCdSamplesPerSector;

}  // namespace

CdDrive::CdDrive(const Clock& clock) : clock_(clock) {
    // Starts the stream at the current time, so nothing is rendered for the time before the drive
    // existed.
    rendered_ = frames_at(clock_.now());
}

std::uint64_t CdDrive::frames_at(Nanoseconds time) {
    // Whole seconds and the remainder are scaled separately to keep the products small: one and a
    // half seconds gives 44100 + 22050 = 66150 frames.
    return time / kSecond * kCdSampleRate + time % kSecond * kCdSampleRate / kSecond;
}

void CdDrive::insert(AudioDisc* disc) {
    catch_up();
    disc_ = disc;
    loaded_ = disc != nullptr;
    if (disc_ != nullptr)
        disc_->inserted();
    reset();
}

void CdDrive::eject() {
    catch_up();
    // disc_ stays set, so load() can put the same disc back.
    reset();
    loaded_ = false;
}

void CdDrive::load() {
    catch_up();
    if (disc_ != nullptr && !loaded_) {
        loaded_ = true;
        disc_->inserted();
        reset();
    }
}

void CdDrive::release_audio() {
    catch_up();  // the held time stays silent
    audio_held_ = false;
    // A release after the contents were read gives the held-back autoplay its chance now.
    if (contents_read_)
        table_of_contents_read();
}

void CdDrive::table_of_contents_read() {
    contents_read_ = true;
    if (!autoplay_ || autoplayed_ || audio_held_ || !has_disc())
        return;
    autoplayed_ = true;
    catch_up();
    const int count = disc_->track_count();
    if (audio_ == Audio::idle && count > 0) {
        // For example, autoplay_track_ 3 on a five-track disc plays from the start of track 3 to
        // the start of track 4. Track 5 plays to the lead-out, and 0 or an out-of-range number
        // plays from track 1 to the lead-out.
        const bool one = autoplay_track_ >= 1 && autoplay_track_ <= count;
        const int track = one ? autoplay_track_ : 1;
        const std::uint32_t first = disc_->track_start(track);
        const std::uint32_t end =
            one && track < count ? disc_->track_start(track + 1) : disc_->lead_out();
        play(first, end - first);
    }
}

bool CdDrive::play(std::uint32_t first, std::uint32_t count) {
    catch_up();
    // Sectors below 150 lie before track 1 and are refused.
    if (!has_disc() || first < kCdFirstTrackSector || first >= disc_->lead_out())
        return false;
    const std::uint32_t end = first + std::min(count, disc_->lead_out() - first);
    start_sector_ = first;
    end_sector_ = end;
    head_ = std::uint64_t{first} * kCdSamplesPerSector;
    end_ = std::uint64_t{end} * kCdSamplesPerSector;
    // A count of 0 records the sectors but leaves the drive idle.
    audio_ = end > first ? Audio::playing : Audio::idle;
    return true;
}

void CdDrive::stop() {
    catch_up();
    // A second stop after a pause forgets the play.
    if (audio_ == Audio::playing) {
        audio_ = Audio::paused;
        return;
    }
    audio_ = Audio::idle;
    start_sector_ = end_sector_ = 0;
}

bool CdDrive::resume() {
    catch_up();
    if (audio_ != Audio::paused)
        return false;
    audio_ = Audio::playing;
    return true;
}

void CdDrive::reset() {
    catch_up();
    audio_ = Audio::idle;
    head_ = kFirstTrackFrame;
    start_sector_ = end_sector_ = 0;
    end_ = 0;
}

CdDrive::Audio CdDrive::audio() {
    catch_up();
    return audio_;
}

std::uint32_t CdDrive::position() {
    catch_up();
    return static_cast<std::uint32_t>(head_ / kCdSamplesPerSector);
}

std::uint32_t CdDrive::resume_start() {
    catch_up();
    return audio_ == Audio::paused ? static_cast<std::uint32_t>(head_ / kCdSamplesPerSector)
                                   : start_sector_;
}

void CdDrive::catch_up() {
    const std::uint64_t due = frames_at(clock_.now());
    if (due > rendered_)
        run(due - rendered_);
}

void CdDrive::advance_to(Nanoseconds now) {
    const std::uint64_t due = frames_at(now);
    // Unlike catch_up, this renders only once at least 64 frames are due, so the stream moves in
    // steps.
    if (due >= rendered_ + kStepFrames)
        run(due - rendered_);
}

Nanoseconds CdDrive::next_event() const {
    if (audio_ != Audio::playing || audio_held_)
        return kNever;
    // The moment the last frame of the play has gone out.
    const std::uint64_t last = rendered_ + (end_ - head_);
    // Rounds up, so that at the returned time frames_at reaches last and the play's final frame
    // has been rendered.
    return last / kCdSampleRate * kSecond +
           (last % kCdSampleRate * kSecond + kCdSampleRate - 1) / kCdSampleRate;
}

Nanoseconds CdDrive::lead_out_time() const {
    if (!has_disc() || end_ != std::uint64_t{disc_->lead_out()} * kCdSamplesPerSector)
        return kNever;
    return next_event();
}

// Moves the output stream on by `frames`: the play's audio while it runs (and is not held),
// then silence.
void CdDrive::run(std::uint64_t frames) {
    while (frames > 0) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(frames, kBlockFrames));
        std::size_t audio = 0;
        if (audio_ == Audio::playing && !audio_held_)
            audio = static_cast<std::size_t>(std::min<std::uint64_t>(n, end_ - head_));
        if (sink_ != nullptr) {
            buffer_.resize(kBlockFrames * 2);
            if (audio > 0)
                disc_->read_audio(head_, buffer_.data(), audio);
            // Frames past the audio, as after the play ends or while audio is held, are zeros.
            // Without a sink, the head still moves.
            std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(audio * 2),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(n * 2), 0.0f);
            sink_->cd_audio(buffer_.data(), n);
        }
        head_ += audio;
        if (audio_ == Audio::playing && head_ >= end_)
            audio_ = Audio::idle;
        rendered_ += n;
        frames -= n;
    }
}

}  // namespace pc
