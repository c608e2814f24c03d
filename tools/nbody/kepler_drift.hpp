// The Kepler drift of the Wisdom-Holman map: a body moved along its
// two-body ellipse about a fixed centre for a time dt, by Gauss's f and g
// functions in the difference of eccentric anomalies (Danby, Fundamentals of
// Celestial Mechanics, 2nd ed., section 6.8). Elliptic motion only. Cost: a
// few Newton steps and one sin and cos pair each.
#pragma once

namespace nbody {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Moves (r, v) along the ellipse of gravitational parameter mu for dt.
// Returns false (and leaves them) when the orbit is not bound or the
// solution does not converge.
bool kepler_drift(Vec3& r, Vec3& v, double mu, double dt);

}  // namespace nbody
