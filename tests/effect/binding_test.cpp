// Resource binding: gathering, sub-effects, textures and stage binding.
#include "runtime_fixture.h"

#include <algorithm>

#include "effect/runtime/bm3_name_key.h"

namespace {

// Creates effect instances from small files and checks how the textures, models and sub-effects
// they name are fetched, shared, counted and released, and what binding a texture does to a
// renderer stage. A test first fills the host's tables and adds its files, because Create resolves
// names by asking the host. The host's counters then show how often a name was asked for or handed
// back. Resolved resources sit in global registries, so instances can share them, and their
// release depends on the last user. The key sort is tested by itself, without the runtime.
class Bm3Binding : public RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        ASSERT_TRUE(Init());
    }

    // The texture record of an instance's own file with that name (after any "@").
    static Bm3NameRecord* TextureRecord(Bm3Instance* p, const std::string& sName)
    {
        // The array pointer may be null, so the loop tests it before reading the count. A name
        // that is not found gives null.
        const Bm3ReferenceArray* pArray = Bm3GetInstanceInternal(p)->binding.root.pTextures;
        for (u32 i = 0; pArray != nullptr && i < pArray->uCount; ++i) {
            auto* pRecord = static_cast<Bm3NameRecord*>(pArray->pFirst[i].pRecord);
            if (sName == pRecord->pszName) {
                return pRecord;
            }
        }
        return nullptr;
    }

    // Builds a binding by hand so that a test can drive a stage directly. It borrows the record
    // and its name, so it must not be used after the instance is destroyed.
    static Bm3TextureBinding BindingOf(Bm3NameRecord* pRecord)
    {
        return Bm3TextureBinding{pRecord->pszName, pRecord, 1, 0, pRecord->bSpecial};
    }

    static plat::Texture* Stage(u32 i) { return Renderer()->state.apTexture[i]; }
};

TEST_F(Bm3Binding, SpecialNamesBindTheSceneTargetOrNothing)
{
    plat::Texture* pScene = MakeTexture();
    plat::Texture* pSmoke = MakeTexture();
    Host().textures["smoke"] = pSmoke;
    // Four cases in one file: a special name with a scene target behind it, a special name that is
    // empty, a texture the host has, and one it does not have.
    AddFile("A", FileWith({"@backbuffer0", "@", "smoke", "ghost"}));
    Bm3Instance* p = Create("A");
    ASSERT_NE(p, nullptr);
    // Special names never reach the texture callback.
    EXPECT_EQ(Host().textureAsks.count("backbuffer0") + Host().textureAsks.count("@backbuffer0"), 0u);
    EXPECT_EQ(Host().textureAsks["smoke"], 1);
    EXPECT_EQ(Host().textureAsks["ghost"], 1);

    Bm3NameRecord* pBack = TextureRecord(p, "backbuffer0");
    Bm3NameRecord* pEmpty = TextureRecord(p, "");
    ASSERT_NE(pBack, nullptr);
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(pBack->bSpecial, 1);
    const char* pszEffect = Bm3GetInstanceInternal(p)->szName;

    // No colour target yet: the stage is left as it is.
    const Bm3TextureBinding smoke = BindingOf(TextureRecord(p, "smoke"));
    // Puts a known texture on the stage first, so that the next bind can be seen to leave it
    // there.
    Bm3BindTextureStage(&smoke, 0, pszEffect);
    const Bm3TextureBinding back = BindingOf(pBack);
    Bm3BindTextureStage(&back, 0, pszEffect);
    EXPECT_EQ(Stage(0), pSmoke);

    // The same binding now takes effect, because the target is looked up at each bind and not when
    // the instance is created.
    Bm3GetSceneParams()->pColorTarget = pScene;
    Bm3BindTextureStage(&back, 0, pszEffect);
    EXPECT_EQ(Stage(0), pScene);
    EXPECT_EQ(Renderer()->state.auAddress[0], 0u);
    EXPECT_EQ(Renderer()->state.auFilter[0], 1u);

    const Bm3TextureBinding empty = BindingOf(pEmpty);
    // The lone "@" names no target, so the stage keeps the scene texture even though a colour
    // target is set.
    Bm3BindTextureStage(&empty, 0, pszEffect);
    EXPECT_EQ(Stage(0), pScene);

    // A texture the game could not supply empties the stage.
    const Bm3TextureBinding ghost = BindingOf(TextureRecord(p, "ghost"));
    Bm3BindTextureStage(&ghost, 0, pszEffect);
    EXPECT_EQ(Stage(0), nullptr);
    EXPECT_EQ(Renderer()->state.auAddress[0], 1u);

    // The render-target callback may replace a bound texture.
    Host().pOverride = pScene;
    // Stage 1 has not been bound yet in this test, so the scene texture on it must come from the
    // override and not from an earlier bind.
    Bm3BindTextureStage(&smoke, 1, pszEffect);
    EXPECT_EQ(Stage(1), pScene);
}

TEST_F(Bm3Binding, TexturesAreSharedByKeyAndReleasedWithTheirLastUser)
{
    Host().textures["smoke"] = MakeTexture();
    AddFile("A", FileWith({"smoke"}));
    AddFile("B", FileWith({"smoke"}));
    Bm3Instance* pA = Create("A");
    Bm3Instance* pB = Create("B");
    ASSERT_NE(pA, nullptr);
    ASSERT_NE(pB, nullptr);
    // Creating A asks the host; B finds the texture under the same key and takes another reference
    // to it.
    EXPECT_EQ(Host().textureAsks["smoke"], 1);
    EXPECT_EQ(TextureRecord(pA, "smoke")->pTextureRef, TextureRecord(pB, "smoke")->pTextureRef);

    // Device loss and reset of one instance give its reference back and take it again.
    Bm3ReleaseDeviceResources(pA);
    // B still holds the texture, so giving back A's reference releases nothing, and the restore
    // below finds it without asking the host again.
    EXPECT_EQ(Host().iTextureReleases, 0);
    EXPECT_EQ(TextureRecord(pA, "smoke")->pTextureRef, nullptr);
    Bm3RestoreDeviceResources(pA);
    EXPECT_EQ(Host().textureAsks["smoke"], 1);

    Bm3DestroyInstance(pA);
    EXPECT_EQ(Host().iTextureReleases, 0);
    Bm3DestroyInstance(pB);
    // Both instances were destroyed by hand, so the fixture must not keep their pointers.
    m_instances.clear();
    EXPECT_EQ(Host().iTextureReleases, 1);
}

TEST_F(Bm3Binding, SubEffectsAreGatheredWhileAMissingOneIsSkipped)
{
    // A names three sub-effects; "gone" cannot be had. Whatever order the keys
    // put them in, the others are gathered and their names resolved.
    AddFile("A", FileWith({"ta"}, {}, {"gone", "B", "C"}));
    AddFile("B", FileWith({"tb"}, {"mb"}));
    // D is named by C and not by A, so gathering has to go down two levels to reach it and its
    // texture "td".
    AddFile("C", FileWith({}, {"mc"}, {"D"}));
    AddFile("D", FileWith({"td"}));
    Host().models["mb"] = SmallModel();
    Host().models["mc"] = SmallModel();
    Bm3Instance* p = Create("A");
    ASSERT_NE(p, nullptr);
    EXPECT_GE(Host().fileAsks["gone"], 1);  // asked again by each later resolving pass
    EXPECT_EQ(Host().modelAsks["mb"], 1);
    EXPECT_EQ(Host().modelAsks["mc"], 1);
    EXPECT_EQ(Host().fileAsks["D"], 1);
    for (const char* psz : {"ta", "tb", "td"}) {
        EXPECT_EQ(Host().textureAsks[psz], 1) << psz;
    }
    Bm3DestroyInstance(p);
    m_instances.clear();
    for (const char* psz : {"A", "B", "C", "D"}) {
        // Destroying the one top instance releases the nested files too, each exactly once.
        EXPECT_EQ(Host().fileReleases[psz], 1) << psz;
    }
}

TEST_F(Bm3Binding, AnEffectNamingAnotherTwiceCountsTwoReferences)
{
    AddFile("A", FileWith({}, {}, {"B", "B"}));
    AddFile("B", FileWith({}));
    Bm3Instance* p = Create("A");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Host().fileAsks["B"], 1);
    // The file is fetched once, but each mention takes its own reference, so two have to be given
    // back before B can go.
    EXPECT_EQ(Bm3RegistryFind(&Bm3Global().effects, Bm3NameKey("B"))->uRefCount, 2u);
}

TEST_F(Bm3Binding, CyclesAndOverfullTablesAreRefused)
{
    // A and B form a cycle of two, while Self names itself. Both must end in a null instance and
    // not in endless gathering.
    AddFile("A", FileWith({}, {}, {"B"}));
    AddFile("B", FileWith({}, {}, {"A"}));
    AddFile("Self", FileWith({}, {}, {"Self"}));
    EXPECT_EQ(Create("A"), nullptr);
    EXPECT_EQ(Create("Self"), nullptr);
    // A refused creation gives back the files it had already fetched.
    EXPECT_EQ(Host().fileReleases["A"], 1);
    EXPECT_EQ(Host().fileReleases["B"], 1);

    std::vector<std::string> names;
    // 65 names are one more than the table takes. Dropping the last leaves t0 to t63, which just
    // fit.
    for (int i = 0; i < 65; ++i) {
        names.push_back("t" + std::to_string(i));
    }
    AddFile("Wide", FileWith(names));
    EXPECT_EQ(Create("Wide"), nullptr);
    names.pop_back();
    AddFile("Full", FileWith(names));
    EXPECT_NE(Create("Full"), nullptr);
    // The asks are counted by name over both files. A 65th name would mean that the refused file
    // had still asked for t64.
    EXPECT_EQ(Host().textureAsks.size(), 64u);
}

TEST_F(Bm3Binding, ModelDataThatDoesNotReadIsHandedBack)
{
    AddFile("A", FileWith({}, {"bad"}));
    Host().models["bad"] = SmallModel();
    // Cuts the model data to 20 bytes, so the host supplies it but it cannot be read as a model.
    Host().models["bad"].resize(20);
    Bm3Instance* p = Create("A");
    ASSERT_NE(p, nullptr);  // an unresolved model does not stop the instance
    EXPECT_EQ(Host().modelReleases["bad"], 1);
    // The failed model must leave no entry in the global list, where a later lookup could find it.
    EXPECT_TRUE(Bm3ListIsEmpty(&Bm3Global().models.head));
}

TEST(Bm3SortNameKeys, CombSortOrdersUnsignedKeys)
{
    std::vector<Bm3NameKeyPair> pairs;
    for (u32 i = 0; i < 40; ++i) {
        // The product wraps at 32 bits and scatters the keys, with the top bit flipped for odd i.
        // For example, i = 4 gives 0x78DDE6C4 and i = 5 gives 0x97156075; a signed comparison
        // would take the second as negative and put it first.
        pairs.push_back(Bm3NameKeyPair{(i * 2654435761u) ^ (i & 1 ? 0x80000000u : 0u), nullptr});
    }
    Bm3SortNameKeys(pairs.data(), static_cast<u32>(pairs.size()));
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(),
                               [](const Bm3NameKeyPair& a, const Bm3NameKeyPair& b) { return a.uKey < b.uKey; }));
}

}  // namespace
