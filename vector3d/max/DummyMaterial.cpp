/*
 * Shades a point by summing what the lights give into a diffuse and a specular part; the wire
 * colour tints only the diffuse and ambient light.
 */
#include "vector3d/max/DummyMaterial.h"

#include "vector3d/max/StrokonIds.h"

#include <cmath>

DummyMaterial::DummyMaterial(const Color& c) : colour(c) {}

Class_ID DummyMaterial::ClassID()
{
    return kDummyMaterialClassId;
}

void DummyMaterial::Shade(ShadeContext& sc)
{
    const Point3 n = sc.Normal();
    const Point3 r = sc.ReflectVector();
    Color diffuse, spec;
    for (int i = 0; i < sc.nLights; ++i) {
        LightDesc* light = sc.Light(i);
        if (light == nullptr)
            continue;
        Color c;
        Point3 l;
        float dotNL = 0.0f, k = 0.0f;
        Point3 normal = n;
        if (!light->Illuminate(sc, normal, c, l, dotNL, k))
            continue;
        if (light->affectDiffuse)
            diffuse += c * k;
        if (light->affectSpecular) {
            const float s = DotProd(r, l);
            // A negative base with a fractional exponent would give not-a-number, which would
            // spoil the whole sum.
            if (s > 0.0f)
                spec += c * (std::pow(s, kDummySpecularExponent) * dotNL);
        }
    }
    sc.out.t = Color(0.0f, 0.0f, 0.0f);
    sc.out.c = colour * (diffuse + sc.ambientLight * 0.3f) + specular * spec;
}
