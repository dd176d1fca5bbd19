// A scene node of the stand-in 3D program: a name, children, an object, a transform and application
// data.
#pragma once
#include "sdk/max/Objects.h"

#include <string>
#include <vector>

namespace standin_max {

class SceneNode : public INode {
public:
    explicit SceneNode(std::string n = "node") : name(std::move(n)) {}
    const char* GetName() override { return name.c_str(); }
    int NumberOfChildren() override { return int(children.size()); }
    INode* GetChildNode(int i) override { return children[size_t(i)]; }
    int IsNodeHidden(BOOL) override { return 0; }
    int IsFrozen() override { return 0; }
    const ObjectState& EvalWorldState(TimeValue, BOOL) override { return state; }
    Matrix3 GetObjTMAfterWSM(TimeValue, Interval*) override { return tm; }
    Mtl* GetMtl() override { return nullptr; }
    DWORD GetWireColor() override { return 0; }
    float GetVisibility(TimeValue, Interval*) override { return 1.0f; }

    std::string name;
    std::vector<INode*> children;
    ObjectState state;
    Matrix3 tm;
};

}  // namespace standin_max
