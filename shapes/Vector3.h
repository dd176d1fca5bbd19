// A point or direction in shape space: x = column, y = row, z grows away from the viewer.
#pragma once
#include <cmath>

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

    // Leaves a zero vector as it is rather than filling it with NaNs.
    void Normalize()
    {
        float length = std::sqrt(x * x + y * y + z * z);
        if (length > 0.0f) {
            x /= length;
            y /= length;
            z /= length;
        }
    }
};
