// Vector3: three single-precision floats x, y, z (12 bytes, the graphics API's vector layout).
#pragma once

#include <cmath>

namespace tervalo {

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  // A default-made vector is the zero vector, from the member initialisers above.
  constexpr Vector3() = default;
  constexpr Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  // The compound operators change the vector in place and return it, so the binary operators below
  // can be built on them.
  Vector3& operator+=(const Vector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
  Vector3& operator-=(const Vector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
  // Exact comparison, component by component: there is no tolerance, and a vector holding a NaN is
  // unequal even to itself.
  friend bool operator==(const Vector3&, const Vector3&) = default;
};
static_assert(sizeof(Vector3) == 12);

// The left operand comes in by value, so += works on a copy and the caller's vector keeps its
// value.
inline Vector3 operator+(Vector3 a, const Vector3& b) { return a += b; }
inline Vector3 operator-(Vector3 a, const Vector3& b) { return a -= b; }
inline Vector3 operator-(const Vector3& v) { return {-v.x, -v.y, -v.z}; }
inline Vector3 operator*(Vector3 v, float s) { return v *= s; }
inline Vector3 operator*(float s, Vector3 v) { return v *= s; }
inline Vector3 operator/(Vector3 v, float s) { return v /= s; }

inline float VectorDot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The order of the operands matters: (1, 0, 0) by (0, 1, 0) gives (0, 0, 1), and swapping them
// flips the sign.
inline Vector3 VectorCross(const Vector3& a, const Vector3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float VectorLengthSquared(const Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline float VectorLength(const Vector3& v) { return std::sqrt(VectorLengthSquared(v)); }

// Divides each component by the length; a zero vector gives NaNs (not guarded).
inline Vector3 VectorNormalize(const Vector3& v) {
  const float length = VectorLength(v);
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace tervalo
