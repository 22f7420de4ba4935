# The editor's engine-side procedures, read once per run with
#   read `<program folder>/wyrmaple.mpl`:
# The editor's commands call them by name.

# Derivative of f by the variables that follow (x, or x$2).
wyrdiff := proc(f) diff(args) end:
# Indefinite integral wyrint(f, x); definite wyrint(f, x, a, b).
wyrint := proc(f, x, a, b) if nargs = 2 then int(f, x) else int(f, x = a .. b) fi end:
# Sum and product of f over k from a to b.
wyrsum := proc(f, k, a, b) sum(f, k = a .. b) end:
wyrprod := proc(f, k, a, b) product(f, k = a .. b) end:
# a modulo m.
wyrmod := proc(a, m) a mod m end:
# Expansion of an expression.
wyrexpand := proc(e) expand(e) end:
# The variables of an expression, sorted: the plot code reads them.
wyrsortedindets := proc(e) sort(lname(e)) end:
# Powers of a matrix.
wyrpwr := proc(A, n) evalm(A^n) end:
# Zero and identity matrices of m rows and n columns.
wyrzmat := proc(m, n) matrix(m, n, 0) end:
wyrimat := proc(m, n) matrix(m, n, (i, j) -> if i = j then 1 else 0 fi) end:
