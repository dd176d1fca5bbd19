// Points, integer points and colours of the host's geometry library.
#pragma once
#include <windows.h>

#include <cmath>

// Small float and integer tuples that are passed and returned by value. Point3 and Color do their
// arithmetic component by component, without clamping, so a sum of colours may exceed 1. Length is
// built on DotProd and Normalize on Length.
class Point2 {
public:
    Point2() {}
    Point2(float px, float py) : x(px), y(py) {}
    float x = 0.0f, y = 0.0f;
};

class IPoint2 {
public:
    IPoint2() {}
    IPoint2(int px, int py) : x(px), y(py) {}
    int x = 0, y = 0;
};

class Point3 {
public:
    Point3() {}
    Point3(float px, float py, float pz) : x(px), y(py), z(pz) {}
    // Takes double literals without a cast. The three arguments should share one type:
    // Point3(1.0f, 2.0, 3.0) and Point3(0, 0, 0) fit both constructors equally well and do not
    // compile.
    Point3(double px, double py, double pz) : x(float(px)), y(float(py)), z(float(pz)) {}
    // Any index other than 0 and 1 gives z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    Point3 operator-() const { return Point3(-x, -y, -z); }
    Point3 operator+(const Point3& o) const { return Point3(x + o.x, y + o.y, z + o.z); }
    Point3 operator-(const Point3& o) const { return Point3(x - o.x, y - o.y, z - o.z); }
    Point3 operator*(float f) const { return Point3(x * f, y * f, z * f); }
    // The divisor must not be zero; Normalize makes sure of that before it divides.
    Point3 operator/(float f) const { return Point3(x / f, y / f, z / f); }
    Point3& operator+=(const Point3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    // Compares exactly, without a tolerance, so two values that differ only by rounding are
    // unequal.
    bool operator==(const Point3& o) const { return x == o.x && y == o.y && z == o.z; }
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

inline Point3 operator*(float f, const Point3& p) { return p * f; }
// Cross product, as the host's library spells it.
inline Point3 operator^(const Point3& a, const Point3& b)
{
    // (1,0,0) ^ (0,1,0) gives (0,0,1), and swapping the operands flips the sign. The operator
    // binds more loosely than +, - and ==, so it needs brackets inside larger expressions.
    return Point3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float DotProd(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const Point3& p) { return std::sqrt(DotProd(p, p)); }
// A zero vector stays zero.
inline Point3 Normalize(const Point3& p)
{
    const float l = Length(p);
    return l > 0.0f ? p / l : p;
}

class Color {
public:
    Color() {}
    Color(float red, float green, float blue) : r(red), g(green), b(blue) {}
    Color(double red, double green, double blue) : r(float(red)), g(float(green)), b(float(blue)) {}
    // From a Windows COLORREF 0x00BBGGRR.
    explicit Color(DWORD rgb)
        : r(float(rgb & 0xFF) / 255.0f), g(float((rgb >> 8) & 0xFF) / 255.0f), b(float((rgb >> 16) & 0xFF) / 255.0f)
    {
    }
    Color operator+(const Color& o) const { return Color(r + o.r, g + o.g, b + o.b); }
    // Filters channel by channel: a factor of 0 in one channel removes it and leaves the others
    // alone.
    Color operator*(const Color& o) const { return Color(r * o.r, g * o.g, b * o.b); }
    Color operator*(float f) const { return Color(r * f, g * f, b * f); }
    Color& operator+=(const Color& o)
    {
        r += o.r;
        g += o.g;
        b += o.b;
        return *this;
    }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b; }
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

inline Color operator*(float f, const Color& c) { return c * f; }

class AColor {
public:
    // Black with alpha 0 until set.
    AColor() {}
    AColor(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};
