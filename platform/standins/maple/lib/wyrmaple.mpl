# The editor's engine-side procedures, read once per run with
#   read `<program folder>/wyrmaple.mpl`:
# The editor's commands call them by name.

# Derivative of f by the variables that follow (x, or x$2).
wyrdiff := diff:
# Indefinite integral wyrint(f, x); definite wyrint(f, x, a, b).
wyrint := int:
# Sum and product of f over k from a to b: wyrsum('f', 'k', a, b).
wyrsum := sum:
wyrprod := product:
# a modulo m.
wyrmod := proc(a, m) a mod m end:
# Expansion of an expression.
wyrexpand := expand:
# The variables of an expression, sorted: the plot code reads them.
wyrsortedindets := proc(e) sort(lname(e)) end:
# Powers of a matrix.
wyrpwr := proc(A, n) evalm(A^n) end:
# Zero and identity matrices of m rows and n columns.
wyrzmat := proc(m, n) matrix(m, n, 0) end:
wyrimat := proc(m, n) matrix(m, n, (i, j) -> if i = j then 1 else 0 fi) end:
# Norms of a vector or matrix: 1, 2 and infinity.
wyrnorm := proc(v, p) if p = 1 then l1norm(v) elif p = infinity then maxnorm(v) else l2norm(v) fi end:
