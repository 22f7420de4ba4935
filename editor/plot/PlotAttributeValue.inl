// Template members of PlotAttributeValue (included by its header).
#pragma once

template <class T>
bool PlotAttributeValue::KindHolds(std::uint32_t kind)
{
    return EmptyFor(kind).index() == Elements{std::in_place_type<List<T>>}.index();
}

template <class T>
const T* PlotAttributeValue::Get(std::uint32_t kinds, int& count) const
{
    count = 0;
    if ((kind_ & kinds) == 0)
        return nullptr;
    const auto* v = std::get_if<List<T>>(&elements_);
    if (v == nullptr || v->empty())
        return nullptr;
    count = static_cast<int>(v->size());
    return v->data();
}

template <class T>
void PlotAttributeValue::Reset(int id, std::uint32_t kind, List<T> elements)
{
    attributeId_ = id;
    kind_ = kind;
    count_ = 0;
    isList_ = false;
    elements_ = std::move(elements);
}

template <class T>
void PlotAttributeValue::SetList(int id, std::uint32_t kind, const T* source, int n)
{
    if (!KindHolds<T>(kind))
        return;
    n = n < 0 ? 0 : n;
    List<T> elements;
    if (source != nullptr)
        elements.assign(source, source + n);
    else
        elements.resize(static_cast<std::size_t>(n), T{});
    Reset(id, kind, std::move(elements));
    count_ = n;
    isList_ = true;
}

template <class T>
bool PlotAttributeValue::AppendElements(std::uint32_t kind, int n, const T* source)
{
    if (kind != kind_ || !KindHolds<T>(kind))
        return false;
    n = n < 0 ? 0 : n;
    auto& v = std::get<List<T>>(elements_);
    // A cleared list holds no elements, whatever its count said.
    if (source != nullptr)
        v.append(source, source + n);
    else
        v.resize(v.size() + static_cast<std::size_t>(n), T{});
    count_ = static_cast<int>(v.size());
    isList_ = true;
    return true;
}

template <class T>
void PlotAttributeValue::SetElement(std::uint32_t kind, int position, const T& element)
{
    if (kind != kind_ || !isList_ || position < 0 || !KindHolds<T>(kind))
        return;
    auto& v = std::get<List<T>>(elements_);
    if (position >= static_cast<int>(v.size()))
        AppendElements<T>(kind, position - static_cast<int>(v.size()) + 1, nullptr);
    std::get<List<T>>(elements_)[static_cast<std::size_t>(position)] = element;
}
