// Deep comparison of two instances read from motion blocks.
#include "portrait_fixture.h"

namespace {

// Remembers the first difference between two instances and ignores what comes after it. Once
// m_text is set, Bytes returns before it touches either table, so InstanceDifference can list its
// checks without a test after each one. An empty m_text at the end means that nothing compared was
// different.
class CDiff {
public:
    template <class T>
    void Bytes(const char* pName, const T* a, const T* b, size_t uCount)
    {
        // This early return also guards memory: a count that differs is reported first, and the
        // table sized by that count is then not read, so a longer table in one instance can't
        // cause a read past the end of the other's.
        if (!m_text.empty()) {
            return;
        }
        // A table present on one side only is a difference even when uCount is 0. Two null tables
        // are equal, and a count of 0 keeps memcmp from running.
        if ((a == nullptr) != (b == nullptr)) {
            m_text = std::string(pName) + ": one table is missing";
        } else if (a != nullptr && uCount != 0 && std::memcmp(a, b, sizeof(T) * uCount) != 0) {
            m_text = std::string(pName) + ": contents differ";
        }
    }
    // Compares the object's bytes and not its value: 0.0f and -0.0f differ, while two NaNs with
    // the same bits are equal. Padding inside a struct counts as well.
    template <class T>
    void Value(const char* pName, const T& a, const T& b)
    {
        Bytes(pName, &a, &b, 1);
    }
    std::string m_text;
};

}  // namespace

// Returns the name of the first differing field, or an empty string. Each count has to be compared
// before the tables it sizes. Textures and registered maps, such as apLayerTexture and apZMap,
// take no part in the result.
std::string InstanceDifference(const FaceInstance& a, const FaceInstance& b)
{
    CDiff d;
    d.Value("nModelType", a.nModelType, b.nModelType);
    d.Value("nLineCurveMode", a.nLineCurveMode, b.nLineCurveMode);
    d.Value("aCurve", a.aCurve, b.aCurve);
    d.Value("aLineCurve", a.aLineCurve, b.aLineCurve);
    d.Value("afShape", a.afShape, b.afShape);
    d.Value("afAnimHeader", a.afAnimHeader, b.afAnimHeader);
    d.Value("nChannelCount", a.nChannelCount, b.nChannelCount);
    // Taken from a alone, which is enough because the line before has compared the counts. The
    // channel masks at the end have this length too.
    const size_t uN = static_cast<size_t>(a.nChannelCount);
    d.Bytes("pChannels", a.pChannels, b.pChannels, uN);
    d.Bytes("pChannelEx", a.pChannelEx, b.pChannelEx, uN);
    d.Value("nLayerCount", a.nLayerCount, b.nLayerCount);
    d.Value("nLayerIdCount", a.nLayerIdCount, b.nLayerIdCount);
    // One record more than nLayerCount is compared: three layers give four records.
    d.Bytes("pLayers", a.pLayers, b.pLayers, static_cast<size_t>(a.nLayerCount) + 1);
    d.Value("nPartRecordCount", a.nPartRecordCount, b.nPartRecordCount);
    // Layer ids are kept from entry 30 on in the part tables, and the id equal to nLayerIdCount
    // has an entry too. With a count of 6 that makes 37 entries, 0 to 36.
    d.Bytes("pParts", a.pParts, b.pParts, static_cast<size_t>(a.nLayerIdCount) + 31);
    d.Bytes("pPartTextureMode", a.pPartTextureMode, b.pPartTextureMode, static_cast<size_t>(a.nLayerIdCount) + 31);
    d.Value("nVariantPartCount", a.nVariantPartCount, b.nVariantPartCount);
    d.Bytes("pVariantParts", a.pVariantParts, b.pVariantParts, static_cast<size_t>(a.nVariantPartCount));
    d.Bytes("pVariantPartFlags", a.pVariantPartFlags, b.pVariantPartFlags, static_cast<size_t>(a.nVariantPartCount));
    d.Value("nDefaultSlotCount", a.nDefaultSlotCount, b.nDefaultSlotCount);
    d.Value("sAutoSettings", a.sAutoSettings, b.sAutoSettings);
    d.Value("sChannelWaves", a.sChannelWaves, b.sChannelWaves);
    d.Value("bHasFileDepth", a.bHasFileDepth, b.bHasFileDepth);
    d.Value("fFileDepthScale", a.fFileDepthScale, b.fFileDepthScale);
    d.Value("fFileHeadPivotZ", a.fFileHeadPivotZ, b.fFileHeadPivotZ);
    d.Value("fTeethDrop", a.fTeethDrop, b.fTeethDrop);
    d.Value("fFileEyeZ", a.fFileEyeZ, b.fFileEyeZ);
    d.Value("bHasRange", a.bHasRange, b.bHasRange);
    d.Value("afRange", a.afRange, b.afRange);
    d.Value("nImageWidth", a.nImageWidth, b.nImageWidth);
    d.Value("nImageHeight", a.nImageHeight, b.nImageHeight);
    d.Value("nVersion", a.nVersion, b.nVersion);
    d.Value("nWorkBufSize", a.nWorkBufSize, b.nWorkBufSize);
    d.Value("nWorkBufCSize", a.nWorkBufCSize, b.nWorkBufCSize);
    d.Value("nExpressionCount", a.nExpressionCount, b.nExpressionCount);
    // The test of m_text stops the loop at the first difference. It also skips the loop when an
    // earlier check failed, so b.pExpressions is indexed only when both counts are equal.
    for (s32 i = 0; d.m_text.empty() && i < a.nExpressionCount; ++i) {
        const FaceExpression& x = a.pExpressions[i];
        const FaceExpression& y = b.pExpressions[i];
        d.Bytes("expression words", &x.uWord0, &y.uWord0, 1);
        d.Value("expression leads", x.nStartLead, y.nStartLead);
        d.Value("expression end lead", x.nEndLead, y.nEndLead);
        d.Value("expression rest gain", x.fRestGain, y.fRestGain);
        d.Value("expression end duration", x.nEndDuration, y.nEndDuration);
        d.Value("expression count A", x.nCountA, y.nCountA);
        d.Value("expression count B", x.nCountB, y.nCountB);
        // A negative count becomes 0 here, since a direct cast to size_t would turn it into a huge
        // length for memcmp.
        const size_t uA = x.nCountA > 0 ? static_cast<size_t>(x.nCountA) : 0;
        const size_t uB = x.nCountB > 0 ? static_cast<size_t>(x.nCountB) : 0;
        d.Bytes("expression channels A", x.pChannelsA, y.pChannelsA, uA);
        d.Bytes("expression rest A", x.pRestA, y.pRestA, uA);
        d.Bytes("expression talk A", x.pTalkA, y.pTalkA, uA);
        d.Bytes("expression channels B", x.pChannelsB, y.pChannelsB, uB);
        d.Bytes("expression rest B", x.pRestB, y.pRestB, uB);
        d.Bytes("expression talk B", x.pTalkB, y.pTalkB, uB);
        d.Value("expression trailing words", x.auTrailing, y.auTrailing);
    }
    d.Value("nMeshCount", a.nMeshCount, b.nMeshCount);
    for (s32 i = 0; d.m_text.empty() && i < a.nMeshCount; ++i) {
        const FaceMesh& x = a.pMeshes[i];
        const FaceMesh& y = b.pMeshes[i];
        d.Value("mesh word 0", x.uWord0, y.uWord0);
        d.Value("mesh extra count", x.nExtraCount, y.nExtraCount);
        d.Value("mesh columns", x.nColumns, y.nColumns);
        d.Value("mesh rows", x.nRows, y.nRows);
        d.Value("mesh vertex count", x.nVertexCount, y.nVertexCount);
        d.Value("mesh word 5", x.uWord5, y.uWord5);
        d.Value("mesh point count", x.nPointCount, y.nPointCount);
        // Points are stored as x, y pairs, so there are two values for each point: 2401 points
        // give 4802 values.
        d.Bytes("mesh points", x.pPoints, y.pPoints, static_cast<size_t>(x.nPointCount) * 2);
        d.Value("mesh point index count", x.nPointIndexCount, y.nPointIndexCount);
        d.Bytes("mesh point index", x.pPointIndex, y.pPointIndex, static_cast<size_t>(x.nPointIndexCount));
        d.Value("mesh triangle count", x.nTriangleIndexCount, y.nTriangleIndexCount);
        // The count is of indices and not of triangles, so it is used without a factor of 3.
        d.Bytes("mesh triangles", x.pTriangleIndex, y.pTriangleIndex, static_cast<size_t>(x.nTriangleIndexCount));
        d.Value("mesh words 12, 13", x.auWord12, y.auWord12);
        // The four extra tables share one length, nExtraCount, compared above.
        for (s32 k = 0; k < 4; ++k) {
            d.Bytes("mesh extra", x.apExtra[k], y.apExtra[k], static_cast<size_t>(x.nExtraCount));
        }
        // The lookups have a fixed size, so they are compared in full whatever the mesh's columns
        // and rows are.
        d.Bytes("mesh column lookup", x.abColumnLookup, y.abColumnLookup, FACE_LOOKUP_SIZE);
        d.Bytes("mesh row lookup", x.abRowLookup, y.abRowLookup, FACE_LOOKUP_SIZE);
    }
    // The groups are a fixed array of three with no count of their own, so an unused group is
    // compared like the others.
    for (s32 i = 0; d.m_text.empty() && i < 3; ++i) {
        const FaceMeshGroup& x = a.aMeshGroup[i];
        const FaceMeshGroup& y = b.aMeshGroup[i];
        d.Value("group columns", x.nColumns, y.nColumns);
        d.Value("group rows", x.nRows, y.nRows);
        d.Value("group point count", x.nPointCount, y.nPointCount);
        // As with the expressions, a negative count is taken as 0 before the cast.
        d.Bytes("group points", x.pPoints, y.pPoints, static_cast<size_t>(x.nPointCount > 0 ? x.nPointCount : 0));
        d.Value("group index count", x.nIndexCount, y.nIndexCount);
        d.Bytes("group indices", x.pIndices, y.pIndices, static_cast<size_t>(x.nIndexCount > 0 ? x.nIndexCount : 0));
        d.Value("group words 6..9", x.auWord6, y.auWord6);
        d.Value("group array count", x.nArrayCount, y.nArrayCount);
        for (s32 k = 0; k < 5; ++k) {
            d.Bytes("group arrays", x.apArray[k], y.apArray[k], static_cast<size_t>(x.nArrayCount));
        }
    }
    d.Value("nChannelMaskCount", a.nChannelMaskCount, b.nChannelMaskCount);
    for (s32 i = 0; d.m_text.empty() && i < a.nChannelMaskCount; ++i) {
        // The masks are reached through a table of pointers. Their contents are compared, not the
        // addresses, which differ between two separately created instances.
        d.Bytes("channel mask", a.ppChannelMask[i], b.ppChannelMask[i], uN);
    }
    return d.m_text;
}
