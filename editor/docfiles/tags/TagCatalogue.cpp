/*
 * Describes tag properties by id through range tests and short lists of ids. The form, the
 * fallback and the accepts-unset answer are worked out once into a table indexed by id minus the
 * first id, while the other predicates test their ranges on every call. A second table leads from
 * an object kind and a position to a property id, with 0 for a position the kind does not use.
 */
#include "TagCatalogue.h"

#include <algorithm>
#include <iterator>

namespace {

bool In(int p, int first, int last) { return p >= first && p <= last; }

template <std::size_t N> bool Listed(const int (&list)[N], int p)
{
    return std::find(std::begin(list), std::end(list), p) != std::end(list);
}

constexpr int kFaceFollowers[] = {5560, 5562, 5565, 5567, 5569, 5571, 5573, 5575, 5577, 5579};
constexpr int kSizeFollowers[] = {5638, 5644, 5682, 5697, 5704, 5711, 5718, 5725, 5732};
constexpr int kWeightFollowers[] = {5639, 5645, 5683, 5691, 5698, 5705, 5712, 5719, 5726, 5733};
constexpr int kSlantFollowers[] = {5640, 5646, 5684, 5692, 5699, 5706, 5713, 5720, 5727, 5734};
constexpr int kAcceptsUnset[] = {5588, 5593, 5596, 5603, 5608, 5613, 5618, 5623, 5628, 5631};
constexpr int kSkippedOnWrite[] = {5555, 5557, 5558, 5580, 5581, 5735, 5736, 5737};
constexpr int kPoolTextFields[] = {5556, 5559, 5560, 5561, 5563, 5568, 5570, 5572, 5574, 5576, 5578};

using Row = std::uint16_t[kPositionCount];

// Kinds whose positions 0-13 are all used, in position order.
#define FULL(a, b, c, d, e, f, g, h, i, j, k, l, m, n) \
    { \
        a, b, c, d, e, f, g, h, i, j, k, l, m, n, 0, 0, 0, 0, 0, 0, 0, 0 \
    }

// The row is the object kind and the column the position. Kinds 0, 1 and 7 to 13 and 14 fill
// positions 0-13; kinds 2 to 6 use positions from 14 to 20, and kind 3 has positions 0-4 as well.
const Row kLists[kObjectKinds] = {
    FULL(5559, 5635, 5636, 5637, 5582, 5583, 5633, 5584, 5632, 5560, 5638, 5639, 5640, 5631),
    FULL(5561, 5641, 5642, 5643, 5586, 5587, 5651, 5589, 5590, 5562, 5644, 5645, 5646, 5588),
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5753, 5752, 5669, 5671, 5673, 0},
    {5563, 5676, 5677, 5678, 5585, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5755, 5754, 5670, 5672, 5674, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5745, 5744, 5747, 5746, 5665, 5666, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5741, 5740, 5743, 5742, 5667, 5668, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5749, 5748, 5751, 5750, 0, 5664, 0, 0},
    FULL(5570, 5700, 5701, 5702, 5591, 5592, 5703, 5594, 5595, 5571, 5704, 5705, 5706, 5593),
    FULL(5568, 5693, 5694, 5695, 5596, 5597, 5696, 5598, 5599, 5569, 5697, 5698, 5699, 5600),
    FULL(5572, 5707, 5708, 5709, 5601, 5602, 5710, 5604, 5605, 5573, 5711, 5712, 5713, 5603),
    FULL(5574, 5714, 5715, 5716, 5606, 5607, 5717, 5609, 5610, 5575, 5718, 5719, 5720, 5608),
    FULL(5576, 5721, 5722, 5723, 5611, 5612, 5724, 5614, 5615, 5577, 5725, 5726, 5727, 5613),
    FULL(5578, 5728, 5729, 5730, 5616, 5617, 5731, 5619, 5620, 5579, 5732, 5733, 5734, 5618),
    FULL(5564, 5679, 5680, 5681, 5621, 5622, 5685, 5624, 5625, 5565, 5682, 5683, 5684, 5623),
    FULL(5566, 5687, 5688, 5689, 5626, 5627, 5686, 5629, 5630, 5567, 5690, 5691, 5692, 5628),
};
#undef FULL

const Row kNoList = {};

}  // namespace

namespace {

// The ranges do not overlap, so the order of the tests does not matter. Ids that no test names,
// such as 5550-5554 and 5633-5735, are numbers.
int FormRule(int p)
{
    if (In(p, 5556, 5581) || p == 5756 || In(p, 5758, 5763)) return kFormPoolText;
    if (In(p, 5582, 5632)) return kFormColour;
    if (In(p, 5740, 5755)) return kFormFactor;
    if (p == 5555 || In(p, 5736, 5739) || p == 5757) return kFormWords;
    if (p == 5764) return kFormPlainText;
    return kFormNumber;
}

// The targets 5559 and 5635-5637 are in none of the follower lists, so a fallback is one step
// long: 5697 leads to 5635, and 5635 to itself. The context query relies on this to end its
// recursion.
int FallbackRule(int p)
{
    if (Listed(kFaceFollowers, p)) return 5559;
    if (Listed(kSizeFollowers, p)) return 5635;
    if (Listed(kWeightFollowers, p)) return 5636;
    if (Listed(kSlantFollowers, p)) return 5637;
    return p;
}

// The answers for every id of the catalogue, worked out once: the context
// queries ask for them on every lookup.
struct Info {
    std::uint8_t form;
    bool accepts;
    std::uint16_t fallback;
};

struct InfoTable {
    InfoTable()
    {
        for (int p = TagProp::kFirst; p <= TagProp::kLast; ++p)
            rows[p - TagProp::kFirst] = {static_cast<std::uint8_t>(FormRule(p)), Listed(kAcceptsUnset, p),
                                         static_cast<std::uint16_t>(FallbackRule(p))};
    }
    Info rows[TagProp::kLast - TagProp::kFirst + 1];
};

// Gives null outside the catalogue. The callers then answer with the number form, the id as its
// own fallback, and no acceptance of unset values.
const Info* InfoOf(int p)
{
    // Built on the first call; C++ runs the initialization of a local static once, even with
    // several threads.
    static const InfoTable table;
    return In(p, TagProp::kFirst, TagProp::kLast) ? &table.rows[p - TagProp::kFirst] : nullptr;
}

}  // namespace

int PropertyForm(int p)
{
    const Info* info = InfoOf(p);
    return info ? static_cast<int>(info->form) : static_cast<int>(kFormNumber);
}

int FallbackProperty(int p)
{
    const Info* info = InfoOf(p);
    return info ? info->fallback : p;
}

bool IsCumulativeProperty(int p) { return p == 5652 || p == 5653; }
bool AcceptsUnsetValue(int p)
{
    const Info* info = InfoOf(p);
    return info && info->accepts;
}
bool MayBeUnset(int p) { return In(p, 5560, 5579) || In(p, 5585, 5631) || In(p, 5638, 5651) || In(p, 5676, 5734); }
bool IsSkippedOnWrite(int p) { return Listed(kSkippedOnWrite, p); }

// Narrower than the pool text form: 5557 has that form but is not counted here, with or without
// the condition.
bool IsPoolTextProperty(int p, bool conditional)
{
    if (Listed(kPoolTextFields, p)) return true;
    return conditional && (p == 5580 || p == 5581 || In(p, 5758, 5760));
}

// Narrower than the number slots: 5557-5581 have a slot but do not count, and neither do the
// factors.
bool HasDocumentValue(int p) { return In(p, 5550, 5556) || In(p, 5582, 5739); }
bool HasNumberSlot(int p) { return In(p, TagProp::kFirstNumberSlot, TagProp::kLastNumberSlot); }
bool HasFactorSlot(int p) { return In(p, TagProp::kFirstFactor, TagProp::kLastFactor); }

// An unknown kind gets a row of zeros instead of null, so callers may read all 22 positions
// without a test.
const std::uint16_t* GetPropertyIdList(int kind) { return kind >= 0 && kind < kObjectKinds ? kLists[kind] : kNoList; }

int PositionValueType(int position)
{
    if (position == 0 || position == 9) return 1;
    if (In(position, 14, 17)) return 3;
    return 2;
}

int PositionListForType(int type) { return type == 2 ? 13 : type == 3 ? 14 : 0; }

bool PositionOfProperty(int kind, int position)
{
    if (position < 0 || position >= kPositionCount) return false;
    // Id 0 lies in no range of MayBeUnset, so unused positions and unknown kinds come out false.
    return MayBeUnset(GetPropertyIdList(kind)[position]);
}
