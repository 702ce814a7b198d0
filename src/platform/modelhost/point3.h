// Point3: the host's three-float vector (x, y, z), in host axes (z up).
#pragma once

#include <cmath>

namespace tervalo::modelhost {

// Plain value type: the compound operators change the vector in place and return it, and the free
// operators below are built on them. Default construction gives the origin.
struct Point3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  constexpr Point3() = default;
  constexpr Point3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
  Point3& operator+=(const Point3& p) {
    x += p.x;
    y += p.y;
    z += p.z;
    return *this;
  }
  Point3& operator-=(const Point3& p) {
    x -= p.x;
    y -= p.y;
    z -= p.z;
    return *this;
  }
  Point3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  Point3& operator/=(float s) {
    x /= s;
    y /= s;
    z /= s;
    return *this;
  }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  // Exact comparison, component by component and with no tolerance, so the same point reached by
  // different arithmetic may compare unequal.
  friend bool operator==(const Point3&, const Point3&) = default;
};

// The left operand is taken by value, so += works on a copy and the caller's vector keeps its
// value.
inline Point3 operator+(Point3 a, const Point3& b) { return a += b; }
inline Point3 operator-(Point3 a, const Point3& b) { return a -= b; }
inline Point3 operator-(const Point3& p) { return {-p.x, -p.y, -p.z}; }
inline Point3 operator*(Point3 p, float s) { return p *= s; }
inline Point3 operator*(float s, Point3 p) { return p *= s; }
inline Point3 operator/(Point3 p, float s) { return p /= s; }

inline float DotProd(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The order of the operands sets the sign: (1, 0, 0) with (0, 1, 0) gives (0, 0, 1), and swapping
// them gives (0, 0, -1).
inline Point3 CrossProd(const Point3& a, const Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float Length(const Point3& p) { return p.Length(); }

// p divided by its length; a zero vector comes back unchanged.
inline Point3 Normalize(const Point3& p) {
  const float length = p.Length();
  return length == 0.0f ? p : p / length;
}

}  // namespace tervalo::modelhost
