# The built-in lowering rules and the contract-family projections of their
# lowering contracts.
qm_embed(lowering_rules ${CMAKE_CURRENT_SOURCE_DIR}/lowering_rules.csv)
qm_embed(contract_family_projections ${CMAKE_CURRENT_SOURCE_DIR}/contract_family_projections.csv)
