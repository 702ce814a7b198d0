/*
 * Samples the local matrices of all objects of a character for one frame, keeping key cursors and
 * pair angles between passes. SampleOf first rebuilds its entries if the key arrays have changed,
 * then chooses keys per track and gathers one column of rotation data per object into a batch.
 * FinishRotations turns the columns into unit-length rows, eight at a time with AVX2 or one by
 * one, and SampleOf copies them back into the matrices. The scalar and vector paths must keep the
 * same operations in the same order, since their results are meant to agree bit for bit. Sampling
 * moves cursors and may negate rotation keys, so it changes both the sampler and the objects.
 */
#include "anim/pose_sampler.h"

#include <cmath>
#include <cstring>

#include "anim/key_search.h"
#include "anim/skin_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Settles at compile time whether the intrinsics can be built; whether the processor has AVX2 is
// asked at run time in FinishRotations.
#define TERVALO_SAMPLER_X86 1
#else
#define TERVALO_SAMPLER_X86 0
#endif

namespace tervalo {
namespace {

// Farther than this from the cursor, a binary search is cheaper than walking.
constexpr std::uint32_t kWalk = 8;

// What to read from a track: key alone, or key and key + 1 mixed by t when blend is set. Returning
// {key} leaves blend false, and blend is set after key + 1 is known to exist.
struct Choice {
  std::int32_t key = 0;
  bool blend = false;
  float t = 0.0f;
};

// Compares representations, not values: a NaN matches the same NaN, so it can serve as a cache
// key, while +0 and -0 count as different.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The negated <= also refuses a NaN between two keys, which a binary search could not order. Equal
// neighbouring times pass, as do tracks of no or one key.
bool Ordered(std::span<const AnimKey> track) {
  for (std::size_t k = 1; k < track.size(); ++k) {
    if (!(track[k - 1].time <= track[k].time)) return false;
  }
  return true;
}

// The first key whose time is not below frame, from the cursor: forward play moves it by a key
// or none. Only for ordered tracks.
std::uint32_t LowerBound(PoseSampler::Track& track, float frame) {
  const AnimKey* keys = track.keys;
  const std::uint32_t n = track.count;
  std::uint32_t lo = 0, hi = n;
  // The clamp keeps a cursor past the end from being used as an index.
  std::uint32_t c = track.lower < n ? track.lower : n;
  if (c > 0 && !(keys[c - 1].time < frame)) {
    hi = c - 1;  // the frame went back: the answer lies at or below c - 1
  } else {
    std::uint32_t steps = 0;
    // Gives up after kWalk steps. With the cursor at 5 and the answer at 20, the walk stops at 13
    // and the binary search takes over from there.
    while (c < n && keys[c].time < frame && steps < kWalk) {
      ++c;
      ++steps;
    }
    if (c == n || !(keys[c].time < frame)) {
      track.lower = c;
      return c;
    }
    // Every key before c is below frame, by the ordering and the test on keys[c - 1], so the
    // search can start here.
    lo = c;
  }
  // Keeps the answer within lo to hi: keys before lo are below frame, and those from hi on are
  // not. It may end at n.
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (keys[mid].time < frame) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  track.lower = lo;
  return lo;
}

// The key choice of SampleTrack (track_sampling.cpp) for a non-empty track, its searches made
// through the cursor and the cached high key.
inline Choice Choose(PoseSampler::Track& track, float frame, const SampleVariant& variant) {
  // Forward play in the viewer: the cursor, or the key after it (play moves on by about a key a
  // pass), brackets the frame (keys[c - 1] < frame <= keys[c], frame inside the track): c is the
  // lower bound, which is all the general path below would find.
  if (variant.rules == SampleRules::kViewer && track.ordered && frame != 0.0f) {
    // With times 0, 10, 20, cursor 1 and frame 12: key 1 is below 12, so c becomes 2; 10 < 12 <=
    // 20 holds, but the last key must also lie above the frame, and 20 does. The result is key 1
    // with t = (12 - 10) / (20 - 10) = 0.2.
    std::uint32_t c = track.lower;
    const AnimKey* k = track.keys;
    if (c + 1 < track.count && k[c].time < frame) ++c;
    if (c > 0 && c < track.count && k[c - 1].time < frame && !(k[c].time < frame) &&
        k[track.count - 1].time > frame) {
      track.lower = c;
      // The keys after next, asked for now as the general path does.
      if (c + 2 < track.count) __builtin_prefetch(&k[c + 2]);
      // A frame exactly on a key takes that key unblended; otherwise the bracket starts one key
      // earlier.
      const std::int32_t key = static_cast<std::int32_t>(k[c].time == frame ? c : c - 1);
      const float time = k[key].time;
      if (time == frame) return {key};
      // time < frame < keys[key + 1] here: the bracket opens at key.
      return {key, true, (frame - time) / (k[key + 1].time - time)};
    }
  }
  std::span<const AnimKey> keys(track.keys, track.count);
  const std::int32_t n = static_cast<std::int32_t>(track.count);
  std::int32_t high = n - 1;
  if (variant.rules == SampleRules::kViewer) {
    // Frame 0 gives the first key in the viewer, whatever that key's time is.
    if (frame == 0.0f) return {0};
  } else {
    // The start frame takes its key without blending, even when it falls between two keys.
    if (frame == variant.startFrame) return {FindKeyAtOrBefore(keys, variant.startFrame)};
    // The end frame's key is searched again when the end frame's bits change; a rebuilt Track
    // starts with high at -1 and so searches too.
    if (track.high < 0 || !SameBits(track.endFrame, variant.endFrame)) {
      track.high = FindKeyAtOrBefore(keys, variant.endFrame);
      track.endFrame = variant.endFrame;
    }
    high = track.high;
  }
  // From the high key's time on, the pose holds that key, even if the track has later ones. The
  // negated test also sends a NaN time or frame here.
  if (!(keys[high].time > frame)) return {high};
  std::int32_t k;
  if (track.ordered) {
    // keys[n - 1] > frame here, so the search's answer is the lower bound, or one key before
    // it when that key's time is above frame.
    const std::uint32_t first = LowerBound(track, frame);
    // Forward play reads the next keys next: ask for them now, while this bone is worked on.
    if (first + 2 < track.count) __builtin_prefetch(&keys[first + 2]);
    // first is below count, because the last key's time is above frame. At first == 0 there is no
    // earlier key to step back to.
    k = static_cast<std::int32_t>(first == 0 || keys[first].time == frame ? first : first - 1);
  } else {
    k = FindKeyAtOrBefore(keys, frame);
  }
  const float time = keys[k].time;
  if (time == frame) return {k};
  if (time < frame && k + 1 < n && keys[k + 1].time > frame) {
    return {k, true, (frame - time) / (keys[k + 1].time - time)};
  }
  // No bracket was found, so the first key is held. With the first key at time 5 and frame 3, k is
  // 0 and its time is above the frame, which ends here.
  return {0};
}

// Reads key + 1 only for a blend. A choice borrowed from the rotation track is valid here because
// sharedTimes requires equal key counts. From 2 to 6 at t = 0.25 gives 2 + 4 * 0.25 = 3.
inline Vector3 PositionAt(const PoseSampler::Track& track, const Choice& c) {
  const Vector3& a = track.keys[c.key].position;
  if (!c.blend) return a;
  const Vector3& b = track.keys[c.key + 1].position;
  return {a.x + (b.x - a.x) * c.t, a.y + (b.y - a.y) * c.t, a.z + (b.z - a.z) * c.t};
}

// Sine of x in [0, pi/2] (and NaN for NaN) in double precision, its Taylor series to x^17
// (below 5e-14 off at pi/2, far less for the small angles between keys): rounded to a float,
// it is the float nearest the sine for every float x in that range (compared one by one with
// the library's double sine rounded), as the library's sinf gives. The vector loop below makes
// the same operations in the same order.
constexpr int kSinTermCount = 8;
// Coefficients of x^3, x^5 and so on to x^17; the leading x is added in SinSeries.
constexpr double kSinTerms[kSinTermCount] = {
    -1.0 / 6.0,
    1.0 / 120.0,
    -1.0 / 5040.0,
    1.0 / 362880.0,
    -1.0 / 39916800.0,
    1.0 / 6227020800.0,
    -1.0 / 1307674368000.0,
    1.0 / 355687428096000.0,
};

// Evaluates the polynomial in x squared from the highest term down. Regrouping the products would
// change the rounding and part it from SinSeries4.
inline double SinSeries(double x) {
  const double x2 = x * x;
  double p = kSinTerms[kSinTermCount - 1];
  for (int k = kSinTermCount - 2; k >= 0; --k) p = p * x2 + kSinTerms[k];
  return x + x * (x2 * p);
}

using Batch = PoseSampler::Batch;

// Finishes column i alone, from its mode to its three unit rows. A change to the arithmetic here
// has to be made in FinishEight as well.
void FinishOne(Batch& batch, std::size_t i) {
  auto at = [&](int f) -> float& { return batch.Field(f)[i]; };
  float r[9];
  const std::int32_t mode = batch.modes[i];
  if (mode == PoseSampler::kRows) {
    for (int e = 0; e < 9; ++e) r[e] = at(PoseSampler::kIn + e);
  } else {
    Quaternion q{at(PoseSampler::kAw), at(PoseSampler::kAx), at(PoseSampler::kAy),
                 at(PoseSampler::kAz)};
    if (mode != PoseSampler::kKey) {
      const Quaternion a = q;
      const Quaternion b{at(PoseSampler::kBw), at(PoseSampler::kBx), at(PoseSampler::kBy),
                         at(PoseSampler::kBz)};
      const float t = at(PoseSampler::kT);
      // The linear weights, replaced below when the pair is far enough apart for a spherical
      // blend.
      float k0 = 1.0f - t;
      float k1 = t;
      if (mode == PoseSampler::kSlerp) {
        const float theta = at(PoseSampler::kTheta), sinTheta = at(PoseSampler::kSinTheta);
        // Both angles lie in 0 to pi/2, as SinSeries needs, because theta is the acos of a dot
        // made non-negative. For theta = pi/2 and t = 0.5 both sines are about 0.7071 and sinTheta
        // is 1, so the keys weigh the same.
        const float s0 = static_cast<float>(SinSeries(theta * (1.0f - t)));
        const float s1 = static_cast<float>(SinSeries(theta * t));
        k0 = s0 / sinTheta;
        k1 = s1 / sinTheta;
      }
      // A linear blend of two different unit quaternions is shorter than 1 and is not rescaled
      // here; the row lengths are evened out below.
      q = {k0 * a.w + k1 * b.w, k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z};
    }
    // MatrixFromQuaternion's 3x3 part.
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    r[0] = 1 - 2 * (y * y + z * z);
    r[1] = 2 * (x * y - w * z);
    r[2] = 2 * (x * z + w * y);
    r[3] = 2 * (x * y + w * z);
    r[4] = 1 - 2 * (x * x + z * z);
    r[5] = 2 * (y * z - w * x);
    r[6] = 2 * (x * z - w * y);
    r[7] = 2 * (y * z + w * x);
    r[8] = 1 - 2 * (x * x + y * y);
  }
  // MatrixNormalizeAxes.
  for (int row = 0; row < 3; ++row) {
    const float x = r[3 * row], y = r[3 * row + 1], z = r[3 * row + 2];
    // Rows must not be all zero, since 0 / 0 gives NaN. The sum runs x, y, then z, as in
    // FinishEight.
    const float length = std::sqrt(x * x + y * y + z * z);
    at(PoseSampler::kOut + 3 * row) = x / length;
    at(PoseSampler::kOut + 3 * row + 1) = y / length;
    at(PoseSampler::kOut + 3 * row + 2) = z / length;
  }
}

// Borrows the key array without copying it and starts with a cursor at 0 and no cached high key.
// The pointer holds as long as the object's array stays where it is.
PoseSampler::Track TrackOf(std::span<const AnimKey> keys) {
  PoseSampler::Track track;
  track.keys = keys.data();
  track.count = static_cast<std::uint32_t>(keys.size());
  track.ordered = Ordered(keys);
  return track;
}

}  // namespace

// Starts every entry afresh, so cursors, cached end keys and pair angles of an earlier build are
// dropped.
template <PostureObject Object>
void PoseSampler::BuildOf(std::span<const Object> objects, TrackChoice tracks) {
  entries_.assign(objects.size(), Entry{});
  for (std::size_t i = 0; i < objects.size(); ++i) {
    Entry& e = entries_[i];
    const auto [positions, rotations] = tracks.Of(objects[i]);
    e.position = TrackOf(positions);
    e.rotation = TrackOf(rotations);
    e.sharedTimes = e.position.ordered && e.rotation.ordered &&
                    positions.size() == rotations.size() && !positions.empty();
    // Stops at the first pair of times whose bits differ, which leaves sharedTimes false.
    for (std::size_t k = 0; e.sharedTimes && k < positions.size(); ++k) {
      e.sharedTimes = SameBits(positions[k].time, rotations[k].time);
    }
    // Without a pair of keys there is no angle to store, and such a track never blends, so the
    // empty vectors are not read.
    if (rotations.size() < 2) continue;
    e.theta.resize(rotations.size() - 1);
    e.sinTheta.resize(rotations.size() - 1);
    for (std::size_t k = 0; k + 1 < rotations.size(); ++k) {
      const Quaternion& a = rotations[k].rotation;
      const Quaternion& b = rotations[k + 1].rotation;
      float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
      if (d < 0.0f) d = -d;
      // As QuaternionSlerp decides: a pair whose dot is NaN or near 1 blends linearly.
      if (1.0f - d > 0.001f) {
        // d is below 0.999 here, so the angle is above 0.04 and its sine can be divided by. For d
        // = 0.5 theta is about 1.047 and its sine 0.866.
        e.theta[k] = std::acos(d);
        e.sinTheta[k] = std::sin(e.theta[k]);
      } else {
        // acos returns no negative angle, so -1 can mark a linear pair for the theta >= 0 test in
        // SampleOf.
        e.theta[k] = -1.0f;
        e.sinTheta[k] = 0.0f;
      }
    }
  }
}

// A change of motion needs no separate check: the other motion's tracks live in other arrays, so
// their addresses or counts differ.
template <PostureObject Object>
bool PoseSampler::FitsOf(std::span<const Object> objects, TrackChoice tracks) const {
  if (objects.size() != entries_.size()) return false;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Entry& e = entries_[i];
    const auto [positions, rotations] = tracks.Of(objects[i]);
    if (e.position.keys != positions.data() || e.position.count != positions.size() ||
        e.rotation.keys != rotations.data() || e.rotation.count != rotations.size()) {
      return false;
    }
  }
  return true;
}

// Works in three steps: gather a column per object, finish all columns together, then scatter the
// rows. The matrices in locals lack their final 3x3 part until the last loop.
template <PostureObject Object>
void PoseSampler::SampleOf(std::span<Object> objects, TrackChoice tracks, float frame,
                           const SampleVariant& variant, std::span<Matrix4> locals) {
  // Must come before any key is read, because the stored pointers may refer to arrays that have
  // since been replaced.
  if (!FitsOf(std::span<const Object>(objects.data(), objects.size()), tracks)) {
    BuildOf(std::span<const Object>(objects.data(), objects.size()), tracks);
  }
  const std::size_t count = objects.size();
  Batch& batch = batch_;
  // Rounds up to a multiple of eight: 13 objects give (13 + 7) / 8 * 8 = 16 columns, and none give
  // 0.
  batch.stride = (count + 7) / 8 * 8;
  // Values of the last pass may remain in fields that a column's mode does not use; the mode keeps
  // them out of the result.
  batch.values.resize(kFields * batch.stride);
  // Every column starts as kRows, so padding and objects without rotation keys need no further
  // marking.
  batch.modes.assign(batch.stride, kRows);
  float* in[9];
  // Elements 0, 4 and 8 are the diagonal of the 3x3 part. These row pointers and those below are
  // taken after the resize, which may move the storage.
  for (int e = 0; e < 9; ++e) {
    in[e] = batch.Field(kIn + e);
    // The padding columns: unit rows.
    for (std::size_t i = count; i < batch.stride; ++i) in[e][i] = e % 4 == 0 ? 1.0f : 0.0f;
  }
  float* aw = batch.Field(kAw);
  float* ax = batch.Field(kAx);
  float* ay = batch.Field(kAy);
  float* az = batch.Field(kAz);
  float* bw = batch.Field(kBw);
  float* bx = batch.Field(kBx);
  float* by = batch.Field(kBy);
  float* bz = batch.Field(kBz);
  float* ts = batch.Field(kT);
  float* thetas = batch.Field(kTheta);
  float* sines = batch.Field(kSinTheta);
  for (std::size_t i = 0; i < count; ++i) {
    Entry& e = entries_[i];
    const Matrix4& bindLocal = objects[i].bindLocal;
    Matrix4& m = locals[i];
    // An object without keys keeps its bindLocal translation and fourth column, but its rows still
    // pass through the batch and are rescaled.
    m = bindLocal;
    const bool hasPosition = e.position.count > 0;
    const bool hasRotation = e.rotation.count > 0;
    if (hasPosition || hasRotation) {
      Choice rotationChoice, positionChoice;
      if (hasRotation) rotationChoice = Choose(e.rotation, frame, variant);
      if (hasPosition) {
        positionChoice = e.sharedTimes ? rotationChoice : Choose(e.position, frame, variant);
      }
      if (hasRotation) {
        // What MatrixFromQuaternion writes besides the rotation.
        m.m14 = m.m24 = m.m34 = 0.0f;
        m.m44 = 1.0f;
        // Fetched from the object again because Track holds its keys as const, and the blend may
        // have to negate one.
        AnimKey* keys = tracks.Of(objects[i]).rotations.data();
        const Choice& c = rotationChoice;
        const Quaternion& a = keys[c.key].rotation;
        aw[i] = a.w;
        ax[i] = a.x;
        ay[i] = a.y;
        az[i] = a.z;
        batch.modes[i] = kKey;
        if (c.blend) {
          Quaternion& b = keys[c.key + 1].rotation;
          // Computed from the keys as they stand now, since an earlier pass may have negated
          // either one; the stored angle is free of that sign.
          const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
          // Negating all four parts keeps the rotation and makes the blend take the shorter arc.
          // For a = (1, 0, 0, 0) and b = (-0.8, -0.6, 0, 0) the dot is -0.8, and b becomes (0.8,
          // 0.6, 0, 0). The change stays in the track.
          if (d < 0.0f) {
            b.w = -b.w;
            b.x = -b.x;
            b.y = -b.y;
            b.z = -b.z;
          }
          bw[i] = b.w;
          bx[i] = b.x;
          by[i] = b.y;
          bz[i] = b.z;
          ts[i] = c.t;
          const float theta = e.theta[static_cast<std::size_t>(c.key)];
          batch.modes[i] = theta >= 0.0f ? kSlerp : kLinear;
          thetas[i] = theta;
          sines[i] = e.sinTheta[static_cast<std::size_t>(c.key)];
        }
      } else {
        // Here m14, m24 and m34 keep their bindLocal values, unlike in the branch with rotation
        // keys.
        m.m41 = m.m42 = m.m43 = 0.0f;
        m.m44 = 1.0f;
      }
      const Vector3 p = hasPosition ? PositionAt(e.position, positionChoice)
                                    : Vector3{bindLocal.m41, bindLocal.m42, bindLocal.m43};
      m.m41 = p.x;
      m.m42 = p.y;
      m.m43 = p.z;
    }
    if (batch.modes[i] == kRows) {
      const float r[9] = {m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33};
      for (int k = 0; k < 9; ++k) in[k][i] = r[k];
    }
  }
  // Every column must be gathered by now, as neighbouring objects are finished together.
  FinishRotations(batch);
  const float* out[9];
  for (int k = 0; k < 9; ++k) out[k] = batch.Field(kOut + k);
  // Stops at count, so the padding columns are never copied out.
  for (std::size_t i = 0; i < count; ++i) {
    Matrix4& m = locals[i];
    m.m11 = out[0][i];
    m.m12 = out[1][i];
    m.m13 = out[2][i];
    m.m21 = out[3][i];
    m.m22 = out[4][i];
    m.m23 = out[5][i];
    m.m31 = out[6][i];
    m.m32 = out[7][i];
    m.m33 = out[8][i];
  }
}

namespace {

#if TERVALO_SAMPLER_X86
// Lets single functions use AVX2 while the rest of the file is built without it. They may run only
// after skin::HasAvx2() has returned true.
#define TERVALO_AVX2 __attribute__((target("avx2")))

// Keeps each multiply and add separate: a fused one would round once instead of twice and give
// other bits than SinSeries.
TERVALO_AVX2 inline __m256d SinSeries4(__m256d x) {
  const __m256d x2 = _mm256_mul_pd(x, x);
  __m256d p = _mm256_set1_pd(kSinTerms[kSinTermCount - 1]);
  for (int k = kSinTermCount - 2; k >= 0; --k) {
    p = _mm256_add_pd(_mm256_mul_pd(p, x2), _mm256_set1_pd(kSinTerms[k]));
  }
  return _mm256_add_pd(x, _mm256_mul_pd(x, _mm256_mul_pd(x2, p)));
}

// SinSeries of eight floats, each widened to double and the result rounded back.
TERVALO_AVX2 inline __m256 SinSeries8(__m256 x) {
  const __m128 low = _mm256_cvtpd_ps(SinSeries4(_mm256_cvtps_pd(_mm256_castps256_ps128(x))));
  const __m128 high = _mm256_cvtpd_ps(SinSeries4(_mm256_cvtps_pd(_mm256_extractf128_ps(x, 1))));
  return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

TERVALO_AVX2 inline __m256 Mul(__m256 p, __m256 r) { return _mm256_mul_ps(p, r); }
TERVALO_AVX2 inline __m256 Add(__m256 p, __m256 r) { return _mm256_add_ps(p, r); }
TERVALO_AVX2 inline __m256 Sub(__m256 p, __m256 r) { return _mm256_sub_ps(p, r); }

// FinishOne for the eight columns from i: the same operations column by column, so the same
// bits.
TERVALO_AVX2 void FinishEight(Batch& batch, std::size_t i) {
  auto field = [&](int f) { return batch.Field(f) + i; };
  const __m256i modes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&batch.modes[i]));
  // Each mask lane is all ones or all zeros, and blendv takes its second operand where the lane is
  // set. kLinear needs no mask, being what remains when no other applies.
  const __m256 isKey =
      _mm256_castsi256_ps(_mm256_cmpeq_epi32(modes, _mm256_set1_epi32(PoseSampler::kKey)));
  const __m256 isSlerp =
      _mm256_castsi256_ps(_mm256_cmpeq_epi32(modes, _mm256_set1_epi32(PoseSampler::kSlerp)));
  const __m256 isRows =
      _mm256_castsi256_ps(_mm256_cmpeq_epi32(modes, _mm256_set1_epi32(PoseSampler::kRows)));
  const __m256 one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f);
  const __m256 t = _mm256_loadu_ps(field(PoseSampler::kT));
  const __m256 theta = _mm256_loadu_ps(field(PoseSampler::kTheta));
  const __m256 sinTheta = _mm256_loadu_ps(field(PoseSampler::kSinTheta));
  const __m256 oneMinusT = Sub(one, t);
  // Sines are taken for all eight lanes, also where theta is -1 or left from an earlier pass; the
  // masks below discard those results, including any division by a zero sinTheta.
  const __m256 s0 = SinSeries8(Mul(theta, oneMinusT));
  const __m256 s1 = SinSeries8(Mul(theta, t));
  const __m256 k0 = _mm256_blendv_ps(oneMinusT, _mm256_div_ps(s0, sinTheta), isSlerp);
  const __m256 k1 = _mm256_blendv_ps(t, _mm256_div_ps(s1, sinTheta), isSlerp);
  __m256 q[4];
  for (int c = 0; c < 4; ++c) {
    // Relies on the Field enum listing w, x, y, z in a row for both keys, matching q[0] to q[3].
    const __m256 a = _mm256_loadu_ps(field(PoseSampler::kAw + c));
    const __m256 b = _mm256_loadu_ps(field(PoseSampler::kBw + c));
    q[c] = _mm256_blendv_ps(Add(Mul(k0, a), Mul(k1, b)), a, isKey);
  }
  const __m256 w = q[0], x = q[1], y = q[2], z = q[3];
  __m256 r[9] = {
      Sub(one, Mul(two, Add(Mul(y, y), Mul(z, z)))), Mul(two, Sub(Mul(x, y), Mul(w, z))),
      Mul(two, Add(Mul(x, z), Mul(w, y))),           Mul(two, Add(Mul(x, y), Mul(w, z))),
      Sub(one, Mul(two, Add(Mul(x, x), Mul(z, z)))), Mul(two, Sub(Mul(y, z), Mul(w, x))),
      Mul(two, Sub(Mul(x, z), Mul(w, y))),           Mul(two, Add(Mul(y, z), Mul(w, x))),
      Sub(one, Mul(two, Add(Mul(x, x), Mul(y, y)))),
  };
  for (int e = 0; e < 9; ++e) {
    // Replaces whatever the quaternion steps made of a kRows lane with the rows gathered for it.
    r[e] = _mm256_blendv_ps(r[e], _mm256_loadu_ps(field(PoseSampler::kIn + e)), isRows);
  }
  for (int row = 0; row < 3; ++row) {
    const __m256 rx = r[3 * row], ry = r[3 * row + 1], rz = r[3 * row + 2];
    const __m256 length = _mm256_sqrt_ps(Add(Add(Mul(rx, rx), Mul(ry, ry)), Mul(rz, rz)));
    _mm256_storeu_ps(field(PoseSampler::kOut + 3 * row), _mm256_div_ps(rx, length));
    _mm256_storeu_ps(field(PoseSampler::kOut + 3 * row + 1), _mm256_div_ps(ry, length));
    _mm256_storeu_ps(field(PoseSampler::kOut + 3 * row + 2), _mm256_div_ps(rz, length));
  }
}
#endif

}  // namespace

// SampleOf's stride is a multiple of eight, so with AVX2 the scalar loop finds nothing left;
// without it, that loop does every column. The columns are independent, so the split does not
// affect the result.
void PoseSampler::FinishRotations(Batch& batch) {
  std::size_t i = 0;
#if TERVALO_SAMPLER_X86
  if (skin::HasAvx2()) {
    for (; i + 8 <= batch.stride; i += 8) FinishEight(batch, i);
  }
#endif
  for (; i < batch.stride; ++i) FinishOne(batch, i);
}

// The default motion has no effect here, as TrackChoice ignores it for a CharacterObject.
void PoseSampler::Build(std::span<const CharacterObject> objects) {
  BuildOf(objects, TrackChoice{});
}
void PoseSampler::Build(std::span<const ToolObject> objects, std::int32_t motion) {
  BuildOf(objects, TrackChoice{motion});
}
bool PoseSampler::Fits(std::span<const CharacterObject> objects) const {
  return FitsOf(objects, TrackChoice{});
}
bool PoseSampler::Fits(std::span<const ToolObject> objects, std::int32_t motion) const {
  return FitsOf(objects, TrackChoice{motion});
}
void PoseSampler::Sample(std::span<CharacterObject> objects, float frame,
                         const SampleVariant& variant, std::span<Matrix4> locals) {
  SampleOf(objects, TrackChoice{}, frame, variant, locals);
}
// Switching motion between calls makes SampleOf rebuild, so the cursors restart and the pair
// angles are worked out again.
void PoseSampler::Sample(std::span<ToolObject> objects, std::int32_t motion, float frame,
                         const SampleVariant& variant, std::span<Matrix4> locals) {
  SampleOf(objects, TrackChoice{motion}, frame, variant, locals);
}

}  // namespace tervalo
